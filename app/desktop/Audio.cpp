#include "app/desktop/Audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

namespace rb::desktop {

namespace {

constexpr double k_two_pi = 6.283185307179586;

float wave_at(Waveform w, double phase, std::minstd_rand& rng) {
    double f = phase - std::floor(phase);
    switch (w) {
        case Waveform::sine: return static_cast<float>(std::sin(k_two_pi * f));
        case Waveform::square: return f < 0.5 ? 0.8f : -0.8f;  // a square is louder than a sine of the same peak
        case Waveform::triangle: return static_cast<float>(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
        case Waveform::saw: return static_cast<float>(2 * f - 1) * 0.85f;
        case Waveform::noise: break;
    }
    return std::uniform_real_distribution<float>(-1, 1)(rng);
}

// Linear rise over `attack`, linear fall over the last `decay` seconds of `length`.
float envelope(double t, double length, double attack, double decay) {
    double e = 1;
    if (attack > 0 && t < attack) e = t / attack;
    double left = length - t;
    if (decay > 0 && left < decay) e = std::min(e, std::max(0.0, left / decay));
    return static_cast<float>(e);
}

void tone(std::vector<float>& out, const SoundRecipe& r, int rate, size_t start, double length, float f0, float f1,
          std::minstd_rand& rng) {
    size_t n = static_cast<size_t>(length * rate);
    if (out.size() < start + n) out.resize(start + n, 0.0f);
    double phase = 0, body_phase = 0;
    float noise = clampf(r.noise, 0, 1);
    float body = clampf(r.body, 0, 1);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double f = f0 + (f1 - f0) * (length > 0 ? t / length : 0);
        phase += f / rate;
        float v = r.wave == Waveform::noise ? wave_at(Waveform::noise, 0, rng)
                                            : wave_at(r.wave, phase, rng) * (1 - noise) +
                                                  std::uniform_real_distribution<float>(-1, 1)(rng) * noise;
        if (body > 0) {
            // A thump: a sine from the start pitch falling an octave and a half, gone in 0.15 s.
            double bf = f0 * (0.35 + 0.65 * std::exp(-t * 25.0));
            body_phase += bf / rate;
            v = v * (1 - body * 0.5f) + static_cast<float>(std::sin(k_two_pi * body_phase) * std::exp(-t * 14.0)) * body;
        }
        out[start + i] += v * envelope(t, length, r.attack, r.decay);
    }
}

}  // namespace

std::vector<float> synthesise(const SoundRecipe& r, int rate) {
    std::vector<float> out;
    std::minstd_rand rng(0x5eed);
    if (r.notes.empty()) {
        tone(out, r, rate, 0, std::max(0.0f, r.duration), r.freq_start, r.freq_end, rng);
    } else {
        double beat = 60.0 / std::max(1.0f, r.tempo);
        double at = 0;
        for (const SoundNote& n : r.notes) {
            double len = std::max(0.0f, n.beats) * beat;
            size_t start = static_cast<size_t>(at * rate);
            if (n.frequency > 0) tone(out, r, rate, start, len, n.frequency, n.frequency, rng);
            at += len;
            out.resize(std::max(out.size(), static_cast<size_t>(at * rate)), 0.0f);
        }
    }
    // Raw square, saw and noise edges are shrill: a gentle low-pass (5 kHz unless the recipe
    // says otherwise) takes the bite off without dulling the sound.
    float a = 1.0f - std::exp(-2.0f * k_pi * clampf(r.lowpass, 50, 20000) / static_cast<float>(rate));
    float y = 0;
    float vol = clampf(r.volume, 0, 1);
    // Two poles below 1 kHz, so that a dark recipe (wind, rumble) is really dark.
    float y2 = 0;
    bool two = r.lowpass < 1000;
    float peak = 0;
    for (float& s : out) {
        y += a * (s - y);
        y2 += a * (y - y2);
        s = two ? y2 : y;
        peak = std::max(peak, std::fabs(s));
    }
    // A filtered recipe loses level; bring its peak back to what the recipe's volume says.
    float gain = two && peak > 1e-4f ? vol / peak : vol;
    for (float& s : out) s *= gain;
    return out;
}

AudioOut::~AudioOut() { close(); }

bool AudioOut::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_info(std::string("no audio: ") + SDL_GetError() + "; the game plays silently");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOut::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!device_) {
        log_info(std::string("no audio device: ") + SDL_GetError() + "; the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The first menu frame needs no sound: the catalogue is made while the program starts.
    prepare_later(have.freq, have.channels);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOut::reset_mix(int rate, int channels) {
    wait_ready();  // a worker still making the last catalogue is done first
    ready_.store(false, std::memory_order_release);
    lock();
    rate_ = std::max(rate, 8000);
    channels_ = std::max(channels, 1);
    voices_ = {};
    music_.clip = ambience_.clip = nullptr;
    unlock();
    clips_.clear();
    std::lock_guard<std::mutex> beds(beds_);
    music_.pending.clear();
    ambience_.pending.clear();
}

std::vector<std::pair<std::string, SoundRecipe>> AudioOut::recipes() {
    std::vector<std::pair<std::string, SoundRecipe>> work;
    for (const std::string& name : Sound::names())
        if (const SoundRecipe* r = Sound::recipe(name)) work.emplace_back(name, *r);
    return work;
}

std::unordered_map<std::string, std::vector<float>> AudioOut::synthesise_catalogue(
    const std::vector<std::pair<std::string, SoundRecipe>>& work, int rate) {
    // The recipes are independent: synthesised side by side, the catalogue is ready in a
    // fraction of the time it takes one after another (the whole of it is ~0.3 s of one core).
    std::vector<std::vector<float>> done(work.size());
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < work.size();) done[i] = synthesise(work[i].second, rate);
    };
    const unsigned helpers = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    std::unordered_map<std::string, std::vector<float>> clips;
    for (size_t i = 0; i < work.size(); ++i) clips[work[i].first] = std::move(done[i]);
    return clips;
}

void AudioOut::prepare(int rate, int channels) {
    reset_mix(rate, channels);
    clips_ = synthesise_catalogue(recipes(), rate_);
    ready_.store(true, std::memory_order_release);
}

void AudioOut::prepare_later(int rate, int channels) {
    reset_mix(rate, channels);
    // Copies of the recipes, taken here: the worker reads nothing the program may change.
    worker_ = std::thread([this, work = recipes(), rate = rate_] {
        auto clips = synthesise_catalogue(work, rate);
        std::lock_guard<std::mutex> beds(beds_);
        clips_ = std::move(clips);
        ready_.store(true, std::memory_order_release);
        for (Bed* bed : {&music_, &ambience_})
            if (!bed->pending.empty()) set_bed(*bed, std::exchange(bed->pending, {}));
    });
}

void AudioOut::wait_ready() {
    if (worker_.joinable()) worker_.join();
}

void AudioOut::lock() const {
    if (device_) SDL_LockAudioDevice(device_);
}

void AudioOut::unlock() const {
    if (device_) SDL_UnlockAudioDevice(device_);
}

void AudioOut::close() {
    wait_ready();
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::play_clip(uint32_t handle, const std::string& name, float volume) {
    start_voice(handle, name, volume, Pan{});
}

void AudioOut::play_clip_at(uint32_t handle, const std::string& name, float volume, const Vec3& where) {
    start_voice(handle, name, volume, pan_for(where));
}

AudioOut::Pan AudioOut::pan_for(const Vec3& where) const {
    Vec3 to = where - ear_;
    float d = to.length();
    constexpr float k_full = 3, k_silent = 150;
    // Inverse distance past the full-strength radius, eased to nothing at the far limit.
    float fall = d <= k_full ? 1.0f : k_full / d;
    float edge = clampf(1 - d / k_silent, 0, 1);
    float g = fall * edge * (2 - edge);
    Vec3 right = cross(Vec3{0, 1, 0}, facing_);
    right = right.length_sq() > 1e-8f ? right.normalized() : Vec3{1, 0, 0};
    float side = d > 1e-3f ? clampf(dot(to / d, right), -1, 1) : 0.0f;
    // Near sounds are wide; a sound right beside the head is still heard a little in the far ear.
    float behind = d > 1e-3f && dot(to / d, facing_) < 0 ? 0.85f : 1.0f;
    float angle = (side * 0.85f + 1) * 0.25f * k_pi;
    const float k = 1.41421356f;  // equal power: centred is the same loudness as before
    return {std::cos(angle) * k * g * behind, std::sin(angle) * k * g * behind};
}

void AudioOut::set_listener(const Vec3& position, const Vec3& forward) {
    ear_ = position;
    if (forward.length_sq() > 1e-8f) facing_ = forward.normalized();
}

void AudioOut::start_voice(uint32_t handle, const std::string& name, float volume, Pan pan) {
    if (!ready()) return;  // the catalogue is still being made: this one is not heard
    auto it = clips_.find(name);
    if (it == clips_.end() || it->second.empty()) return;
    if (pan.left + pan.right < 1e-4f) return;  // too far away to hear
    lock();
    // A free voice, or else the one furthest through its clip (the least missed).
    Voice* v = &voices_[0];
    for (Voice& c : voices_) {
        if (!c.samples) {
            v = &c;
            break;
        }
        if (c.pos * v->samples->size() > v->pos * c.samples->size()) v = &c;
    }
    *v = Voice{&it->second, 0, handle, clampf(volume, 0, 1), pan};
    unlock();
    cue(name, {pan.left * clampf(volume, 0, 1), pan.right * clampf(volume, 0, 1)});
}

void AudioOut::cue(const std::string& name, Pan pan) {
    if (keep_cues_) cues_.push_back({static_cast<double>(rendered_) / rate_, name, pan});
}

void AudioOut::play_ambience(const std::string& name) { play_bed(ambience_, name); }
void AudioOut::stop_ambience() { stop_bed(ambience_); }
void AudioOut::play_music(const std::string& name) { play_bed(music_, name); }
void AudioOut::stop_music() { stop_bed(music_); }

void AudioOut::play_bed(Bed& bed, const std::string& name) {
    std::lock_guard<std::mutex> beds(beds_);
    if (!ready()) {
        bed.pending = name;
        return;
    }
    set_bed(bed, name);
}

void AudioOut::set_bed(Bed& bed, const std::string& name) {
    auto it = clips_.find(name);
    lock();
    bed.clip = it == clips_.end() || it->second.empty() ? nullptr : &it->second;
    bed.pos = 0;
    unlock();
    if (bed.clip) cue(std::string(&bed == &music_ ? "music " : "ambience ") + name, {});
}

void AudioOut::stop_bed(Bed& bed) {
    std::lock_guard<std::mutex> beds(beds_);
    bed.pending.clear();
    lock();
    bed.clip = nullptr;
    unlock();
}

bool AudioOut::write_wav(const std::string& file, const std::vector<float>& samples, int rate, int channels) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float s : samples) {
        auto v = static_cast<int16_t>(std::lround(clampf(s, -1, 1) * 32767.0f));
        std::fwrite(&v, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

void AudioOut::set_clip_volume(uint32_t handle, float volume) {
    lock();
    for (Voice& v : voices_)
        if (v.samples && v.handle == handle) v.volume = clampf(volume, 0, 1);
    unlock();
}

void AudioOut::set_gain(float gain) {
    lock();
    gain_ = clampf(gain, 0, 1);
    unlock();
}

void AudioOut::callback(void* self, Uint8* stream, int len) {
    auto* a = static_cast<AudioOut*>(self);
    a->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)) / a->channels_);
}

void AudioOut::set_mix(float music, float effects) {
    lock();
    music_share_ = music;
    effects_share_ = effects;
    unlock();
}

void AudioOut::render(float* out, int frames) {
    // About 10 ms to reach a new gain.
    float step = 1.0f / (0.01f * static_cast<float>(rate_));
    for (int i = 0; i < frames; ++i) {
        float l = 0, r = 0;
        for (Voice& v : voices_) {
            if (!v.samples) continue;
            float s = (*v.samples)[v.pos++] * v.volume * effects_share_;
            l += s * v.pan.left;
            r += s * v.pan.right;
            if (v.pos >= v.samples->size()) v = Voice{};
        }
        float bed = 0;
        if (music_.clip) {
            bed += (*music_.clip)[music_.pos++] * music_share_;
            if (music_.pos >= music_.clip->size()) music_.pos = 0;
        }
        if (ambience_.clip) {
            bed += (*ambience_.clip)[ambience_.pos++] * effects_share_;
            if (ambience_.pos >= ambience_.clip->size()) ambience_.pos = 0;
        }
        current_gain_ = move_towards(current_gain_, gain_, step);
        l = (l + bed) * current_gain_;
        r = (r + bed) * current_gain_;
        // Several loud clips at once bend smoothly into range instead of clipping.
        l = l > 1 || l < -1 ? std::tanh(l) : l;
        r = r > 1 || r < -1 ? std::tanh(r) : r;
        if (channels_ == 1) {
            out[i] = 0.5f * (l + r);
            continue;
        }
        out[i * channels_] = l;
        out[i * channels_ + 1] = r;
        for (int c = 2; c < channels_; ++c) out[i * channels_ + c] = 0;
    }
    rendered_ += static_cast<uint64_t>(frames);
}

}  // namespace rb::desktop
