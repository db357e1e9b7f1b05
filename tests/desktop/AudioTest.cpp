#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/Audio.h"

namespace rb::desktop {
namespace {

constexpr int k_rate = 48000;

float peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

SoundRecipe tone(Waveform w, float volume, float noise = 0) {
    SoundRecipe r;
    r.name = "t";
    r.wave = w;
    r.freq_start = 900;
    r.freq_end = 600;
    r.duration = 0.1f;
    r.attack = 0.01f;
    r.decay = 0.03f;
    r.volume = volume;
    r.noise = noise;
    return r;
}

TEST(DesktopAudio, ClipsLastTheirDurationRiseAndFallAndStayWithinTheirVolume) {
    for (Waveform w : {Waveform::sine, Waveform::square, Waveform::triangle, Waveform::saw, Waveform::noise}) {
        SoundRecipe r = tone(w, 0.5f, w == Waveform::square ? 0.5f : 0);
        std::vector<float> s = synthesise(r, k_rate);
        ASSERT_EQ(s.size(), static_cast<size_t>(0.1 * k_rate)) << static_cast<int>(w);
        EXPECT_LE(peak(s), 0.5f + 1e-4f) << "louder than its volume: " << static_cast<int>(w);
        EXPECT_GT(peak(s), 0.15f) << "nearly silent: " << static_cast<int>(w);
        // No click at either end: silence grows in over the attack and fades out in the decay.
        EXPECT_LT(peak(s, 0, 24), 0.05f) << static_cast<int>(w);
        EXPECT_LT(peak(s, s.size() - 24), 0.05f) << static_cast<int>(w);
    }
    // The same recipe makes the same sound (noise included).
    EXPECT_EQ(synthesise(tone(Waveform::noise, 0.5f), k_rate), synthesise(tone(Waveform::noise, 0.5f), k_rate));
}

TEST(DesktopAudio, NotesFollowTheTempoWithRestsSilent) {
    SoundRecipe r;
    r.name = "m";
    r.music = true;
    r.wave = Waveform::triangle;
    r.tempo = 120;  // half a second a beat
    r.notes = {{440, 1}, {0, 0.5f}, {660, 0.5f}};
    r.volume = 0.4f;
    std::vector<float> s = synthesise(r, k_rate);
    ASSERT_EQ(s.size(), static_cast<size_t>(1.0 * k_rate));
    EXPECT_GT(peak(s, 0, k_rate / 2), 0.2f);
    EXPECT_LT(peak(s, k_rate / 2 + 200, 3 * k_rate / 4), 0.01f);  // the rest (after the filter settles)
    EXPECT_GT(peak(s, 3 * k_rate / 4), 0.2f);
    // A zero-length clip is simply empty, never a crash.
    SoundRecipe empty = tone(Waveform::sine, 1);
    empty.duration = 0;
    EXPECT_TRUE(synthesise(empty, k_rate).empty());
}

}  // namespace
}  // namespace rb::desktop
