// The sound facility: UI clips, clips heard from a place in the world, music and a looping
// ambience by name, the master volume and a mute gate. Headless it only records what was
// played; the desktop program plugs in real output. Playing allocates nothing once the
// catalogue is loaded: the clips still playing live in a fixed table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rb {

// How the desktop program synthesises a sound (content/sounds.yaml describes the fields).
enum class Waveform { sine, square, triangle, saw, noise };

struct SoundNote {
    float frequency = 0;  // Hz; 0 is a rest
    float beats = 1;
};

struct SoundRecipe {
    std::string name;
    bool music = false;  // loops until stopped or replaced
    Waveform wave = Waveform::sine;
    float freq_start = 440, freq_end = 440;  // Hz, swept over the sound (no notes)
    float duration = 0;   // seconds; with notes, the length of the whole melody
    float attack = 0.005f, decay = 0.05f;  // seconds; with notes, for each note
    float volume = 0.8f;  // 0..1
    float noise = 0;      // 0..1 share of white noise
    float lowpass = 5000; // Hz: the filter that takes the edge off square, saw and noise
    float body = 0;       // 0..1: a low thump (a sine at the start frequency, falling fast) under it
    float tempo = 120;    // beats per minute, for notes
    std::vector<SoundNote> notes;  // empty: one tone swept freq_start -> freq_end
};

// A playing (or recorded) clip whose volume can still be set.
class SoundHandle {
public:
    SoundHandle() = default;
    explicit SoundHandle(uint32_t id) : id_(id) {}
    void set_volume(float v) const;  // 0..1
    float volume() const;
    explicit operator bool() const { return id_ != 0; }

private:
    uint32_t id_ = 0;
};

// What the desktop program provides to make sound audible.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void play_clip(uint32_t handle, const std::string& name, float volume) = 0;
    virtual void set_clip_volume(uint32_t handle, float volume) = 0;
    virtual void play_music(const std::string& name) = 0;
    virtual void stop_music() = 0;
    // Effective gain: master volume, or 0 while muted.
    virtual void set_gain(float gain) = 0;
    // A clip heard from `where` in the world, relative to the listener (its ear and facing).
    virtual void play_clip_at(uint32_t handle, const std::string& name, float volume, const Vec3& where) {
        (void)where;
        play_clip(handle, name, volume);
    }
    virtual void set_listener(const Vec3& position, const Vec3& forward) {
        (void)position;
        (void)forward;
    }
    // A second loop under the music: the place's own sound (wind, birds, the harbour).
    virtual void play_ambience(const std::string& name) { (void)name; }
    virtual void stop_ambience() {}
    // The music's and the effects' share under that gain, 0..1 each.
    virtual void set_mix(float /*music*/, float /*effects*/) {}
};

class Sound {
public:
    // Plays a UI clip ("Button", "newoksound", ...). An unknown name plays nothing and logs
    // one warning per name.
    static SoundHandle play(std::string_view clip);
    // A clip heard from `where`: fainter with the listener's distance, panned to its side.
    // `volume` 0..1 scales it (quieter footsteps, a distant voice).
    static SoundHandle play_at(std::string_view clip, const Vec3& where, float volume = 1);
    // Where the player's ears are, and which way they face (the player sets it each frame).
    static void set_listener(const Vec3& position, const Vec3& forward);
    static Vec3 listener();
    static void play_ambience(std::string_view name);  // loops until stopped or replaced
    static void stop_ambience();
    static const std::string& current_ambience();
    static void play_music(std::string_view name);  // loops until stopped or replaced
    static void stop_music();
    static const std::string& current_music();

    static void set_master_volume(float v);  // clamped to 0..1
    static float master_volume();
    // The mute gate sits after the master volume: the volume sliders set the level but
    // never undo a mute.
    static void set_muted(bool m);
    static bool muted();
    static void restore_mute();  // from the store, at start-up
    // The player's music and effects volumes (0..1 each, under the master volume).
    static void set_mix(float music, float effects);

    // The clip names the facility knows (content/sounds.yaml).
    // Every fault is logged as "file:line:column: what is wrong"; a faulty entry is left
    // out and the rest load. False when the file could not be read or had any fault.
    static bool load_catalogue(const std::string& sounds_file);
    static bool knows(std::string_view clip);
    static const SoundRecipe* recipe(std::string_view name);  // null when unknown
    static std::vector<std::string> names();                  // sorted

    static void set_output(SoundOutput* out);  // not owned; null: silent
    // Every clip and music name played since the last clear (scenarios, tests), while
    // recording is on (the default). The kit's installer turns it off outside headless runs:
    // nothing reads the record there, and a long session would only pile names up.
    static const std::vector<std::string>& played();
    static void clear_played();
    static void set_recording(bool on);
    static void reset();
};

}  // namespace rb
