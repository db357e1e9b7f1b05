// Sound output: every recipe of the catalogue (content/sounds.yaml) is synthesised once at
// start (for the device on worker threads, while the program starts and draws its first
// frame: music and ambience asked for before that begin once their clips are there, clips
// asked for before that are not heard), then an SDL audio callback mixes the playing clips, the looping music and the
// looping ambience under the facility's gain (master volume, or 0 while muted). Clips heard
// from a place are fainter with distance (full within 3 m, gone at 150 m) and panned to the
// listener's side at the moment they start. A fixed set of voices: nothing allocates while
// playing; a full set gives up the voice furthest through its clip.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "kits/sound/Sound.h"

namespace rb::desktop {

// Renders a recipe to mono samples in -1..1 at `rate` Hz (the music: one pass of its loop).
std::vector<float> synthesise(const SoundRecipe& r, int rate);

class AudioOut : public SoundOutput {
public:
    ~AudioOut() override;
    // Opens the default device and synthesises the catalogue. False (with one log line) when
    // there is no audio device; the game then plays silently.
    bool open();
    void close();
    // Synthesises the catalogue for this output format; open() does it for the device's.
    void prepare(int rate, int channels);
    // The same, returning at once: the catalogue is synthesised on worker threads.
    void prepare_later(int rate, int channels);
    // Waits until the catalogue is there (prepare_later); true at once after prepare().
    void wait_ready();
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Mixes the next `frames` frames (interleaved channels) into `out`: the device callback.
    void render(float* out, int frames);

    void play_clip(uint32_t handle, const std::string& name, float volume) override;
    void set_clip_volume(uint32_t handle, float volume) override;
    void play_music(const std::string& name) override;
    void stop_music() override;
    void set_gain(float gain) override;
    void set_mix(float music, float effects) override;
    void play_clip_at(uint32_t handle, const std::string& name, float volume, const Vec3& where) override;
    void set_listener(const Vec3& position, const Vec3& forward) override;
    void play_ambience(const std::string& name) override;
    void stop_ambience() override;

    // Left and right gains for a clip at `where` heard by the current listener.
    struct Pan {
        float left = 1, right = 1;
    };
    Pan pan_for(const Vec3& where) const;
    // While kept (a recording): what started when, in seconds of the mix rendered so far, and
    // heard how loud on each side (music and ambience: "music NAME", "ambience NAME", 1 and 1).
    struct Cue {
        double seconds = 0;
        std::string name;
        Pan pan;
    };
    void keep_cues(bool on) { keep_cues_ = on; }
    const std::vector<Cue>& cues() const { return cues_; }
    // Writes `samples` (interleaved, `channels`) as a 16-bit WAV file.
    static bool write_wav(const std::string& file, const std::vector<float>& samples, int rate, int channels);

private:
    static void callback(void* self, Uint8* stream, int len);
    void lock() const;
    void unlock() const;
    struct Voice {
        const std::vector<float>* samples = nullptr;
        size_t pos = 0;
        uint32_t handle = 0;
        float volume = 1;
        Pan pan;
    };
    void start_voice(uint32_t handle, const std::string& name, float volume, Pan pan);
    void reset_mix(int rate, int channels);
    static std::vector<std::pair<std::string, SoundRecipe>> recipes();  // the catalogue's, copied
    static std::unordered_map<std::string, std::vector<float>> synthesise_catalogue(
        const std::vector<std::pair<std::string, SoundRecipe>>& work, int rate);
    // A looping bed: the music or the ambience. `pending`: asked for before the catalogue was
    // ready, started by the worker as it finishes (both sides decide under beds_).
    struct Bed {
        const std::vector<float>* clip = nullptr;  // touched by the callback under the device lock
        size_t pos = 0;
        std::string pending;
    };
    void play_bed(Bed& bed, const std::string& name);
    void set_bed(Bed& bed, const std::string& name);  // under beds_, the catalogue ready
    void stop_bed(Bed& bed);
    SDL_AudioDeviceID device_ = 0;
    // The catalogue: written by the worker before ready_ is set, only read after it.
    std::atomic<bool> ready_{false};
    std::thread worker_;
    std::mutex beds_;
    int rate_ = 48000;
    int channels_ = 2;
    std::unordered_map<std::string, std::vector<float>> clips_;
    // Touched by the callback: changed only under the device lock.
    std::array<Voice, 32> voices_{};
    Bed music_, ambience_;
    Vec3 ear_, facing_{0, 0, 1};
    float gain_ = 1;
    bool keep_cues_ = false;
    std::vector<Cue> cues_;
    uint64_t rendered_ = 0;  // frames mixed so far
    void cue(const std::string& name, Pan pan);
    float music_share_ = 1, effects_share_ = 1;
    float current_gain_ = 1;  // follows gain_ smoothly, so volume changes do not click
};

}  // namespace rb::desktop
