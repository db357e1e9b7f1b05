/*
 * Keeps one process-wide state of what should be heard and passes changes on to the attached
 * SoundOutput, if there is one. Names are looked up in the catalogue first, and an unknown one is
 * logged and dropped. A clip gets a numbered entry in a fixed table, through which its handle
 * works until its time is up; music and ambience are one current name each. Because all this is
 * kept without an output too, set_output() can bring a late one up to date. The state has no lock,
 * so calls belong on one thread.
 */
#include "kits/sound/Sound.h"

#include "engine/prefs/Prefs.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "kits/sound/SoundCatalogue.h"

namespace rb {

namespace {
constexpr const char* k_muted_key = "rb.sound.muted";
}  // namespace

namespace {

// The clock alone ends a clip here; the output does not report back that one has finished.
struct PlayingClip {
    uint32_t id = 0;     // 0: a free slot
    float volume = 1;
    double ends_at = 0;  // unscaled time; after it the handle reads as finished
};

// More clips than can be heard at once; a new one takes a finished slot, or the oldest.
constexpr size_t k_playing = 64;

struct SoundState {
    // std::less<> lets find() look up a string_view without building a string for it.
    std::map<std::string, SoundRecipe, std::less<>> catalogue;
    std::set<std::string, std::less<>> warned;
    std::array<PlayingClip, k_playing> playing{};
    uint32_t next_handle = 1;
    float master = 1;
    float music_share = 1, effects_share = 1;
    bool muted = false;
    SoundOutput* out = nullptr;
    // Room for a long headless run's names (a fight plays a few sounds a second), so that
    // recording them allocates nothing until then.
    std::vector<std::string> played = [] {
        std::vector<std::string> v;
        v.reserve(32768);
        return v;
    }();
    bool recording = true;
    std::string music;
    std::string ambience;
    Vec3 ear;
    Vec3 facing{0, 0, 1};
};

SoundState& state() {
    // Never destroyed: components may still play sounds while the last scene ends at exit.
    static SoundState* s = new SoundState;
    return *s;
}

float gain() { return state().muted ? 0.0f : state().master; }

void push_gain() {
    if (state().out) state().out->set_gain(gain());
}

const SoundRecipe* find(std::string_view name) {
    auto& c = state().catalogue;
    auto it = c.find(name);
    return it == c.end() ? nullptr : &it->second;
}

void warn_unknown(std::string_view name) {
    // insert() reports true for a new name, which limits the log to one line per unknown name
    // until reset().
    if (state().warned.insert(std::string(name)).second)
        log_warn("unknown sound \"" + std::string(name) + "\"");
}

float clamp01(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN reads as 0

}  // namespace

// ---------------------------------------------------------------------------------------
// Handles

namespace {
PlayingClip* playing_clip(uint32_t id) {
    // Free slots carry id 0, so without this test an empty handle would match one of them.
    if (id == 0) return nullptr;
    for (PlayingClip& c : state().playing)
        if (c.id == id) return Time::unscaled_time() < c.ends_at ? &c : nullptr;
    return nullptr;
}
}  // namespace

void SoundHandle::set_volume(float v) const {
    PlayingClip* c = playing_clip(id_);
    if (!c) return;
    c->volume = clamp01(v);
    if (state().out) state().out->set_clip_volume(id_, c->volume);
}

float SoundHandle::volume() const {
    PlayingClip* c = playing_clip(id_);
    return c ? c->volume : 0;
}

// ---------------------------------------------------------------------------------------
// Playing

namespace {

// Takes a slot for a clip of `r` and returns its handle; null recipe: 0.
uint32_t start_clip(const SoundRecipe* r, float volume) {
    SoundState& s = state();
    double now = Time::unscaled_time();
    // The first free or finished slot ends the search. With all 64 busy, the clip that ends
    // soonest gives way: among ends at 5.0, 3.2 and 4.1 it is the one at 3.2, and its handle stops
    // answering.
    PlayingClip* slot = &s.playing[0];
    for (PlayingClip& c : s.playing) {
        if (c.id == 0 || now >= c.ends_at) {
            slot = &c;
            break;
        }
        if (c.ends_at < slot->ends_at) slot = &c;
    }
    uint32_t id = s.next_handle++;
    // After 4294967295 the counter wraps to 0, which means no clip, so it moves on to 1.
    if (s.next_handle == 0) s.next_handle = 1;
    *slot = {id, volume, now + r->duration};
    if (s.recording) s.played.push_back(r->name);
    return id;
}

}  // namespace

SoundHandle Sound::play(std::string_view clip) {
    const SoundRecipe* r = find(clip);
    if (!r) {
        warn_unknown(clip);
        return {};
    }
    uint32_t id = start_clip(r, 1.0f);
    if (SoundOutput* out = state().out) out->play_clip(id, r->name, 1.0f);
    return SoundHandle(id);
}

SoundHandle Sound::play_at(std::string_view clip, const Vec3& where, float volume) {
    const SoundRecipe* r = find(clip);
    if (!r) {
        warn_unknown(clip);
        return {};
    }
    // One clamped value goes to both the table and the output, so the handle's volume() agrees
    // with what the output was given.
    float v = clamp01(volume);
    uint32_t id = start_clip(r, v);
    if (SoundOutput* out = state().out) out->play_clip_at(id, r->name, v, where);
    return SoundHandle(id);
}

void Sound::set_listener(const Vec3& position, const Vec3& forward) {
    SoundState& s = state();
    s.ear = position;
    // A forward shorter than about 0.0001 has no usable direction; the last facing stays while the
    // position still moves.
    if (forward.length_sq() > 1e-8f) s.facing = forward.normalized();
    if (s.out) s.out->set_listener(s.ear, s.facing);
}

Vec3 Sound::listener() { return state().ear; }

void Sound::play_ambience(std::string_view name) {
    const SoundRecipe* r = find(name);
    if (!r) {
        warn_unknown(name);
        return;
    }
    SoundState& s = state();
    // Recorded before the check for the same name, so played() also shows requests that change
    // nothing.
    if (s.recording) s.played.push_back(r->name);
    if (s.ambience == r->name) return;
    s.ambience = r->name;
    if (s.out) s.out->play_ambience(s.ambience);
}

void Sound::stop_ambience() {
    SoundState& s = state();
    if (s.ambience.empty()) return;
    s.ambience.clear();
    if (s.out) s.out->stop_ambience();
}

const std::string& Sound::current_ambience() { return state().ambience; }

void Sound::play_music(std::string_view name) {
    const SoundRecipe* r = find(name);
    if (!r) {
        warn_unknown(name);
        return;
    }
    SoundState& s = state();
    if (s.recording) s.played.push_back(r->name);
    // Asking again for the piece already playing (a menu loaded afresh) keeps it going.
    if (s.music == r->name) return;
    s.music = r->name;
    if (s.out) s.out->play_music(s.music);
}

void Sound::stop_music() {
    SoundState& s = state();
    if (s.music.empty()) return;
    s.music.clear();
    if (s.out) s.out->stop_music();
}

const std::string& Sound::current_music() { return state().music; }

// ---------------------------------------------------------------------------------------
// Volume and mute

void Sound::set_mix(float music, float effects) {
    SoundState& s = state();
    music = clamp01(music);
    effects = clamp01(effects);
    // Compared after clamping, so 1.5 following 1.0 counts as no change and the output is left
    // alone.
    if (music == s.music_share && effects == s.effects_share) return;
    s.music_share = music;
    s.effects_share = effects;
    if (s.out) s.out->set_mix(music, effects);
}

void Sound::set_master_volume(float v) {
    // The level is stored while muted too; gain() stays 0 until the mute ends and then takes this
    // value.
    state().master = clamp01(v);
    push_gain();
}

float Sound::master_volume() { return state().master; }

void Sound::set_muted(bool m) {
    state().muted = m;
    push_gain();
    // The facility keeps its gate in the player's store under a key of its own, so a mute
    // holds from the first frame of the next run, before any sound button has woken.
    if (Prefs::GetInt(k_muted_key, 0) != (m ? 1 : 0)) Prefs::SetInt(k_muted_key, m ? 1 : 0);
}

void Sound::restore_mute() {
    // Sets the field directly, since the value has just come from the store and need not be
    // written back. A missing key reads as 0, not muted.
    state().muted = Prefs::GetInt(k_muted_key, 0) == 1;
    push_gain();
}

bool Sound::muted() { return state().muted; }

// ---------------------------------------------------------------------------------------
// Catalogue

bool Sound::load_catalogue(const std::string& sounds_file) {
    // A file that cannot be read leaves the present catalogue in place; a readable one replaces it
    // even when some entries were faulty.
    FileRead f = read_file(sounds_file, k_max_small_file);
    if (!f) {
        log_error("cannot read the sound catalogue " + sounds_file + ": it " + f.message);
        return false;
    }
    std::vector<std::string> errors;
    auto recipes = parse_sound_catalogue(f.text, sounds_file, errors);
    for (auto& e : errors) log_error(e);
    auto& c = state().catalogue;
    // Pointers from recipe() become invalid here; the current music and ambience are held as
    // copies of their names and live on.
    c.clear();
    for (auto& r : recipes) {
        // Copied first, because the move below takes the recipe's own name along into the map's
        // value.
        std::string name = r.name;
        c.emplace(std::move(name), std::move(r));
    }
    return errors.empty();
}

bool Sound::knows(std::string_view clip) { return find(clip) != nullptr; }

const SoundRecipe* Sound::recipe(std::string_view name) { return find(name); }

std::vector<std::string> Sound::names() {
    std::vector<std::string> out;
    for (auto& [name, r] : state().catalogue) out.push_back(name);
    return out;
}

// ---------------------------------------------------------------------------------------
// Output and records

void Sound::set_output(SoundOutput* out) {
    SoundState& s = state();
    // An output may be attached at any time: the stored gain, listener and mix go out first, so
    // the loops start with them in force. Clips started earlier are not played again.
    s.out = out;
    if (!out) return;
    out->set_gain(gain());
    out->set_listener(s.ear, s.facing);
    out->set_mix(s.music_share, s.effects_share);
    if (!s.music.empty()) out->play_music(s.music);
    if (!s.ambience.empty()) out->play_ambience(s.ambience);
}

const std::vector<std::string>& Sound::played() { return state().played; }
void Sound::clear_played() { state().played.clear(); }
void Sound::set_recording(bool on) { state().recording = on; }

// Also forgets the output, the catalogue and the mute in memory, and turns recording back on. The
// stored mute is untouched, and handles count from 1 again.
void Sound::reset() { state() = SoundState{}; }

}  // namespace rb
