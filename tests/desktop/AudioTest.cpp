#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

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

// The mixer as the device callback runs it, on the fixture catalogue (a "Button" clip and
// the "Battle" music).
class DesktopMixer : public ::testing::Test {
protected:
    void SetUp() override {
        const char* src = std::getenv("RB_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        ASSERT_TRUE(Sound::load_catalogue(std::string(src) + "/tests/fixtures/desktop/sounds.yaml"));
        out.prepare(k_rate, 2);
        button = synthesise(*Sound::recipe("Button"), k_rate);
        battle = synthesise(*Sound::recipe("Battle"), k_rate);
        ASSERT_FALSE(button.empty());
        ASSERT_FALSE(battle.empty());
    }
    void TearDown() override { Sound::reset(); }
    // Renders n frames, returning the left channel (and checking the right one matches).
    std::vector<float> render(size_t n) {
        std::vector<float> stereo(n * 2);
        out.render(stereo.data(), static_cast<int>(n));
        std::vector<float> left(n);
        for (size_t i = 0; i < n; ++i) {
            left[i] = stereo[i * 2];
            EXPECT_EQ(stereo[i * 2], stereo[i * 2 + 1]);
        }
        return left;
    }
    AudioOut out;
    std::vector<float> button, battle;
};

TEST_F(DesktopMixer, PlaysAClipOnceAtItsVolume) {
    out.play_clip(7, "Button", 1);
    std::vector<float> got = render(button.size() + 100);
    for (size_t i = 0; i < button.size(); i += 97) ASSERT_FLOAT_EQ(got[i], button[i]) << i;
    EXPECT_EQ(peak(got, button.size()), 0.0f);  // over, and its voice free again

    out.play_clip(8, "Button", 1);
    out.set_clip_volume(8, 0.5f);
    out.set_clip_volume(99, 0);  // a handle that is not playing changes nothing
    got = render(button.size());
    for (size_t i = 0; i < button.size(); i += 97) ASSERT_NEAR(got[i], button[i] * 0.5f, 1e-6) << i;

    out.play_clip(9, "no such clip", 1);
    EXPECT_EQ(peak(render(1000)), 0.0f);
}

TEST_F(DesktopMixer, MusicLoopsUntilStoppedAndTheGainFadesEverything) {
    out.play_music("Battle");
    std::vector<float> got = render(battle.size() + 500);
    for (size_t i = 0; i < 500; i += 7) ASSERT_FLOAT_EQ(got[battle.size() + i], battle[i]) << "no loop at " << i;

    out.set_gain(0);  // muted: gone within about 10 ms, without a click
    got = render(k_rate / 50);
    for (size_t i = 1; i < got.size(); ++i) ASSERT_LT(std::fabs(got[i] - got[i - 1]), 0.05f) << i;
    EXPECT_EQ(peak(got, k_rate / 100 + 1), 0.0f);

    out.set_gain(1);
    out.stop_music();
    EXPECT_EQ(peak(render(k_rate / 10)), 0.0f);
}

// Made on worker threads (the device's start): music and ambience asked for before the
// catalogue is there start once it is, from their first sample; a stop before then wins over
// the earlier ask (whichever comes first, the worker or the asks, the mix is the same).
TEST_F(DesktopMixer, AskedBeforeTheCatalogueIsMadeTheBedsStartOnceItIs) {
    AudioOut later;
    later.prepare_later(k_rate, 2);
    later.play_music("Battle");
    later.play_ambience("Battle");
    later.stop_ambience();
    later.wait_ready();
    ASSERT_TRUE(later.ready());
    std::vector<float> stereo(2000 * 2);
    later.render(stereo.data(), 2000);
    for (size_t i = 0; i < 2000; i += 37) ASSERT_FLOAT_EQ(stereo[i * 2], battle[i]) << "the music alone, from its start, at " << i;
    // Once made, a clip plays at once.
    later.stop_music();
    later.play_clip(4, "Button", 1);
    later.render(stereo.data(), 2000);
    for (size_t i = 0; i < 2000; i += 37) ASSERT_FLOAT_EQ(stereo[i * 2], button[i]) << i;
}

TEST_F(DesktopMixer, PlacedClipsFadeWithDistanceAndPanToTheirSide) {
    out.set_listener({0, 1.7f, 0}, {0, 0, 1});  // facing +Z, so +X is to the right
    struct Case {
        Vec3 where;
        bool louder_right;
        float min_total, max_total;  // left + right gains
    };
    const Case cases[] = {
        {{0, 1.7f, 2}, false, 1.9f, 2.1f},    // just ahead: centred, full strength
        {{6, 1.7f, 0}, true, 0.6f, 1.2f},     // to the right at 6 m: half strength
        {{-6, 1.7f, 0}, false, 0.6f, 1.2f},   // to the left
        {{0, 1.7f, -2}, false, 1.5f, 1.8f},   // right behind: a little quieter
        {{0, 1.7f, 100}, false, 0.01f, 0.08f},
        {{0, 1.7f, 400}, false, 0, 0},        // out of earshot
    };
    for (const Case& c : cases) {
        AudioOut::Pan p = out.pan_for(c.where);
        float total = p.left + p.right;
        EXPECT_GE(total, c.min_total) << c.where.x << "," << c.where.z;
        EXPECT_LE(total, c.max_total) << c.where.x << "," << c.where.z;
        if (c.louder_right) {
            EXPECT_GT(p.right, p.left * 2);
        } else if (c.where.x < 0) {
            EXPECT_GT(p.left, p.right * 2);
        }
    }
    // Through the mix: a shot to the right is heard in the right channel more.
    out.play_clip_at(3, "Button", 1, {5, 1.7f, 0});
    std::vector<float> stereo(button.size() * 2);
    out.render(stereo.data(), static_cast<int>(button.size()));
    float l = 0, r = 0;
    for (size_t i = 0; i < button.size(); ++i) l += std::fabs(stereo[i * 2]), r += std::fabs(stereo[i * 2 + 1]);
    EXPECT_GT(r, l * 2);
}

// A recording's cue sheet: what started, at which second of the mix, heard how on each side;
// nothing is kept unless asked (the speakers' mix keeps no list).
TEST_F(DesktopMixer, ARecordingNotesWhatStartedWhenAndOnWhichSide) {
    out.set_listener({0, 1.7f, 0}, {0, 0, 1});
    std::vector<float> stereo(k_rate * 2);
    auto mix = [&](int n) { out.render(stereo.data(), n); };  // both channels, panned or not
    out.play_clip(1, "Button", 1);
    mix(k_rate / 10);
    EXPECT_TRUE(out.cues().empty());
    out.keep_cues(true);
    out.play_music("Battle");
    mix(k_rate / 2);
    out.play_clip_at(2, "Button", 0.5f, {-6, 1.7f, 0});
    out.play_clip_at(3, "no such clip", 1, {6, 1.7f, 0});
    out.play_clip_at(4, "Button", 1, {0, 1.7f, 400});  // out of earshot: not started
    mix(k_rate / 4);
    out.play_clip(5, "Button", 1);
    ASSERT_EQ(out.cues().size(), 3u);
    EXPECT_EQ(out.cues()[0].name, "music Battle");
    EXPECT_NEAR(out.cues()[0].seconds, 0.1, 1e-9);
    const AudioOut::Cue& left = out.cues()[1];
    EXPECT_EQ(left.name, "Button");
    EXPECT_NEAR(left.seconds, 0.6, 1e-9);
    AudioOut::Pan p = out.pan_for({-6, 1.7f, 0});
    EXPECT_FLOAT_EQ(left.pan.left, 0.5f * p.left);
    EXPECT_FLOAT_EQ(left.pan.right, 0.5f * p.right);
    EXPECT_NEAR(out.cues()[2].seconds, 0.85, 1e-9);
    EXPECT_EQ(out.cues()[2].pan.left, 1.0f);
}

TEST_F(DesktopMixer, AmbienceLoopsUnderTheMusic) {
    out.play_ambience("Battle");
    std::vector<float> got = render(battle.size() + 100);
    for (size_t i = 0; i < 100; i += 7) ASSERT_FLOAT_EQ(got[battle.size() + i], battle[i]);
    out.stop_ambience();
    EXPECT_EQ(peak(render(1000)), 0.0f);
}

TEST_F(DesktopMixer, ManyClipsAtOnceStayInRange) {
    for (uint32_t h = 1; h <= 40; ++h) out.play_clip(h, "Button", 1);  // more than there are voices
    std::vector<float> got = render(button.size());
    EXPECT_LE(peak(got), 1.0f);
    EXPECT_GT(peak(got), 0.5f);
}

}  // namespace
}  // namespace rb::desktop
