/*
 * Checks the sound catalogue and the playback facility without any real speakers. The facility is
 * static and shared, so each test starts from a reset and a freshly loaded content catalogue.
 * Tests then look from two sides: Sound::played() tells what was asked for, while a spy given to
 * Sound::set_output() notes what was passed on, and the two differ when music is already going. A
 * spy is a local of its test, so it must be detached with set_output(nullptr) before it goes out
 * of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "kits/registry/KitComponents.h"
#include "kits/sound/Sound.h"
#include "kits/sound/SoundCatalogue.h"
#include "tests/engine/Fixture.h"

namespace rb::test {
namespace {

// Without the variable the path is relative, so the tests then have to be run from the source
// folder.
std::string source_dir() { return std::getenv("RB_SOURCE_DIR") ? std::getenv("RB_SOURCE_DIR") : "."; }

// Records what the facility asks of the speakers.
struct SpyOutput : SoundOutput {
    std::vector<std::string> calls;
    // Minus one lies outside the range of real gains, so a gain that was never sent cannot pass
    // for one that was.
    float gain = -1;
    void play_clip(uint32_t, const std::string& name, float v) override {
        // std::to_string writes six decimals and the first four characters keep two of them, so 1
        // becomes "1.00" and 0.25 stays "0.25". The clip's id is dropped, which keeps the expected
        // strings free of numbering.
        calls.push_back("clip " + name + " " + std::to_string(v).substr(0, 4));
    }
    void set_clip_volume(uint32_t, float v) override { calls.push_back("volume " + std::to_string(v).substr(0, 4)); }
    void play_music(const std::string& name) override { calls.push_back("music " + name); }
    void stop_music() override { calls.push_back("stop"); }
    void set_gain(float g) override { gain = g; }
};

class SoundKit : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Sound::reset();
        // A failed assertion in SetUp makes the test framework skip the test body, so no test runs
        // against a missing catalogue.
        ASSERT_TRUE(Sound::load_catalogue(source_dir() + "/content/sounds.yaml"));
    }
    void TearDown() override {
        Sound::reset();
        EngineTest::TearDown();
    }
    // Counts warnings whose whole text is equal to the one given. A message that merely contains
    // it does not count, so tests can check for exactly one.
    static int warnings_about(const std::string& text) {
        int n = 0;
        for (auto& l : Log::lines()) n += l.level == LogLevel::warning && l.text == text;
        return n;
    }
};

TEST_F(SoundKit, CatalogueHasEveryNameTheGameAndShooterPlay) {
    for (const char* name : {"Button", "Button1", "click1", "action", "new_itempickup", "pickupammo", "bombplanted",
                             "bombdef", "typing", "newoksound", "Battle", "gunshot", "reload", "explosion", "death",
                             "empty", "footstep", "impact_dirt", "impact_metal", "hit_flesh", "enemy_spot",
                             "enemy_hurt", "hitmarker", "hitmarker_head", "Patrol", "Dusk", "wind_fields",
                             "wind_desert"})
        EXPECT_TRUE(Sound::knows(name)) << name;
    EXPECT_FALSE(Sound::knows("button")) << "names are case-sensitive";

    const SoundRecipe* battle = Sound::recipe("Battle");
    ASSERT_TRUE(battle);
    EXPECT_TRUE(battle->music);
    ASSERT_FALSE(battle->notes.empty());
    // A piece with notes gets its length from them: beats times 60 divided by the tempo. Eight
    // beats at 120 a minute would last 4 s.
    float beats = 0;
    for (auto& n : battle->notes) beats += n.beats;
    EXPECT_FLOAT_EQ(battle->duration, beats * 60 / battle->tempo);
    const SoundRecipe* button = Sound::recipe("Button");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->music);
    EXPECT_EQ(button->wave, Waveform::square);
    EXPECT_FLOAT_EQ(button->freq_start, 900);
    EXPECT_FLOAT_EQ(button->freq_end, 600);
}

TEST_F(SoundKit, CatalogueFaultsNameTheirPlaceAndLeaveTheEntryOut) {
    struct Case {
        const char* entry;  // one line under `clips:` (or a whole document when it has "format")
        const char* error;  // expected message, after "file:line:column: "
    };
    const Case cases[] = {
        {"  Bad: {duration: 0.1, pitch: 3}", "Bad: unknown field \"pitch\""},
        {"  Bad: {wave: organ, duration: 0.1}", "wave: expected sine, square, triangle, saw or noise"},
        {"  Bad: {freq: [0, 100], duration: 0.1}", "freq: 0 is out of range (above 0 to 20000)"},
        {"  Bad: {duration: 250}", "duration: 250 is out of range (above 0 to 10)"},
        {"  Bad: {duration: soon}", "duration: expected a number"},
        {"  Bad: {volume: 1.5, duration: 0.1}", "volume: 1.5 is out of range (from 0 to 1)"},
        {"  Bad: {wave: sine}", "Bad: needs a duration (or notes)"},
        {"  Bad: {notes: \"A4 H4\"}", "notes: \"H4\" is not a note (A4, C#5, Bb3, or R for a rest)"},
        {"  Bad: {notes: \"A4:0\"}", "notes: \"A4:0\" needs a length in beats above 0 and up to 64"},
        {"  Bad: {notes: \"A4\", duration: 1}", "Bad: a sound with notes takes no duration or freq"},
        {"  Good: {duration: 0.2}", "sound \"Good\" is defined twice"},
    };
    for (const Case& c : cases) {
        std::string text = std::string("format: 1\nclips:\n  Good: {duration: 0.1}\n") + c.entry + "\n";
        std::vector<std::string> errors;
        auto recipes = parse_sound_catalogue(text, "s.yaml", errors);
        // One fault must give one message, without others following from it, and must not cost the
        // good entry its place.
        ASSERT_EQ(errors.size(), 1u) << c.entry;
        EXPECT_EQ(errors[0].substr(0, 9), "s.yaml:4:") << errors[0];
        // The position has colons but no space after them until its end, so the first ": " is
        // where the message starts. From "s.yaml:3:10: Theme: music needs notes" this keeps
        // "Theme: music needs notes", with its own colon.
        EXPECT_EQ(errors[0].substr(errors[0].find(": ") + 2), c.error);
        ASSERT_EQ(recipes.size(), 1u) << c.entry;
        EXPECT_EQ(recipes[0].name, "Good");
        EXPECT_FLOAT_EQ(recipes[0].duration, 0.1f) << "the first definition stands";
    }

    std::vector<std::string> errors;
    parse_sound_catalogue("format: 1\nmusic:\n  Theme: {duration: 3}\n", "s.yaml", errors);
    ASSERT_EQ(errors.size(), 1u);
    // Column 10 is the opening brace: the position is that of the entry's value, counted from 1,
    // and not of its name.
    EXPECT_EQ(errors[0], "s.yaml:3:10: Theme: music needs notes");
    errors.clear();
    // Two faults in one text give two messages in the order of the lines, so a wrong format number
    // does not end the parse.
    parse_sound_catalogue("format: 2\nclips: {}\nsfx: {}\n", "s.yaml", errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "s.yaml:1:9: format: expected 1");
    EXPECT_EQ(errors[1], "s.yaml:3:1: unknown section \"sfx\" (expected clips or music)");
    errors.clear();
    // The bracket is never closed, so this is broken YAML and not a bad field. Only the file and
    // line are checked, not the wording.
    parse_sound_catalogue("format: 1\nclips: {a: [}\n", "s.yaml", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, 9), "s.yaml:2:");
}

TEST_F(SoundKit, AFaultyFileStillLoadsItsGoodEntriesAndAMissingOneKeepsTheOld) {
    EXPECT_FALSE(Sound::load_catalogue(source_dir() + "/no/such/sounds.yaml"));
    EXPECT_TRUE(Sound::knows("Button")) << "a failed read keeps what was loaded";
    EXPECT_TRUE(logged("cannot read the sound catalogue"));

    // The process id keeps test programs that run side by side from writing to the same file.
    std::string file = testing::TempDir() + "/sounds_faulty_" + std::to_string(getpid()) + ".yaml";
    {
        // The inner block closes the stream, which puts the text on disk before the catalogue is
        // loaded from it.
        std::ofstream out(file);
        out << "format: 1\nclips:\n  Blip: {duration: 0.05}\n  Bad: {duration: -1}\n";
    }
    // False here means that the file had faults, not that nothing was loaded: Blip can be used
    // right after.
    EXPECT_FALSE(Sound::load_catalogue(file));
    EXPECT_TRUE(Sound::knows("Blip"));
    EXPECT_FALSE(Sound::knows("Bad"));
    EXPECT_FALSE(Sound::knows("Button")) << "a file that was read replaces the catalogue";
    // Bad is the fourth line of the file, and the log names the path as it was given.
    EXPECT_TRUE(logged(file + ":4:"));
    std::filesystem::remove(file);
}

TEST_F(SoundKit, NoteNamesGiveEqualTemperedPitches) {
    EXPECT_FLOAT_EQ(note_frequency("A4"), 440);
    // Each semitone multiplies the pitch by the twelfth root of two. C4 is nine below A4, so it is
    // 440 * 2^(-9/12) = 261.626, and A#4 is one above, 466.164.
    EXPECT_NEAR(note_frequency("C4"), 261.626, 1e-3);
    EXPECT_NEAR(note_frequency("A#4"), 466.164, 1e-3);
    EXPECT_FLOAT_EQ(note_frequency("Bb4"), note_frequency("A#4"));
    EXPECT_FLOAT_EQ(note_frequency("A3"), 220);
    // Zero stands for "not a note". The list covers an empty name, a missing octave, a letter
    // beyond G, an octave too high, a small letter and an octave with two digits.
    for (const char* bad : {"", "A", "H4", "A9", "a4", "A44", "A#"}) EXPECT_EQ(note_frequency(bad), 0) << bad;
}

TEST_F(SoundKit, UnknownClipPlaysNothingAndWarnsOncePerName) {
    SpyOutput out;
    Sound::set_output(&out);
    // Three failed plays must leave one warning, so a clip played over and over cannot flood the
    // log. The same holds for music below.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Sound::play("Buton"));
    Sound::play_music("Battel");
    Sound::play_music("Battel");
    // Names that are not in the catalogue reach neither the record nor the output.
    EXPECT_TRUE(Sound::played().empty());
    EXPECT_TRUE(out.calls.empty());
    EXPECT_EQ(Sound::current_music(), "");
    EXPECT_EQ(warnings_about("unknown sound \"Buton\""), 1);
    EXPECT_EQ(warnings_about("unknown sound \"Battel\""), 1);
    Sound::set_output(nullptr);
}

TEST_F(SoundKit, PlayedRecordsClipsAndMusicInOrder) {
    SpyOutput out;
    Sound::set_output(&out);
    SoundHandle h = Sound::play("Button");
    EXPECT_TRUE(h);
    Sound::play_music("Battle");
    Sound::play("click1");
    Sound::play_music("Battle");  // a menu loaded again asks for the piece already playing
    // The record keeps all four requests, while the output hears three, because the second
    // "Battle" finds that piece already on.
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"Button", "Battle", "click1", "Battle"}));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"clip Button 1.00", "music Battle", "clip click1 1.00"}))
        << "the music keeps going instead of restarting";
    EXPECT_EQ(Sound::current_music(), "Battle");
    Sound::stop_music();
    EXPECT_EQ(Sound::current_music(), "");
    EXPECT_EQ(out.calls.back(), "stop");
    Sound::clear_played();
    EXPECT_TRUE(Sound::played().empty());

    // An output attached later hears the music that is on and the current gain.
    Sound::play_music("Battle");
    // Set while the first output is still attached, so the late one can learn of the gain only
    // from being attached itself.
    Sound::set_master_volume(0.25f);
    SpyOutput late;
    Sound::set_output(&late);
    // Only the music is passed on. Without that, a new output would stay silent until the next
    // piece was asked for.
    EXPECT_EQ(late.calls, (std::vector<std::string>{"music Battle"}));
    EXPECT_FLOAT_EQ(late.gain, 0.25f);
    Sound::set_output(nullptr);
}

// The desktop program plays for hours and nothing reads its record: the installer keeps one
// only for headless runs.
TEST_F(SoundKit, TheRecordIsKeptOnlyForHeadlessRuns) {
    SpyOutput out;
    Sound::set_output(&out);
    // The round without a record comes first, when nothing has been played yet, so a count of zero
    // shows that recording is off and not that a record was cleared.
    for (bool headless : {false, true}) {
        KitSetup setup;
        setup.headless = headless;
        setup.content_dir = source_dir() + "/content";
        install_sound_kit(setup);
        Sound::play("Button");
        Sound::play_music("Battle");
        EXPECT_EQ(Sound::played().size(), headless ? 2u : 0u) << "headless " << headless;
        EXPECT_EQ(out.calls.front(), "clip Button 1.00") << "played either way";
        // Each round needs a clean start. Music left on would make the next request for "Battle"
        // one for a piece already playing, and old calls would hide what this round sent first.
        Sound::stop_music();
        Sound::clear_played();
        out.calls.clear();
    }
    Sound::set_output(nullptr);
}

TEST_F(SoundKit, PlacedClipsReachTheOutputWithTheirPlaceAndTheListener) {
    // Adds the calls that carry a place or belong to the ambience, and keeps the last positions so
    // they can be compared as vectors.
    struct PlaceSpy : SpyOutput {
        Vec3 at, ear, facing;
        void play_clip_at(uint32_t, const std::string& name, float v, const Vec3& where) override {
            calls.push_back("at " + name + " " + std::to_string(v).substr(0, 4));
            at = where;
        }
        void set_listener(const Vec3& p, const Vec3& f) override { ear = p, facing = f; }
        void play_ambience(const std::string& name) override { calls.push_back("ambience " + name); }
        void stop_ambience() override { calls.push_back("stop ambience"); }
    } spy;
    Sound::set_listener({1, 2, 3}, {0, 0, 5});
    Sound::set_output(&spy);  // a late output learns where the ears are
    EXPECT_EQ(spy.ear, (Vec3{1, 2, 3}));
    // The facing was given with length 5 and arrives with length 1, so an output can use it as a
    // direction as it is.
    EXPECT_EQ(spy.facing, (Vec3{0, 0, 1}));
    Sound::play_at("gunshot", {10, 0, 0}, 2.0f);  // clamped
    EXPECT_EQ(spy.at, (Vec3{10, 0, 0}));
    Sound::play_ambience("wind_fields");
    Sound::play_ambience("wind_fields");  // already going: not restarted
    Sound::stop_ambience();
    // With nothing going, a second stop is not passed on, so the list below holds just one.
    Sound::stop_ambience();
    Sound::play_at("nothing by that name", {}, 1);
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"at gunshot 1.00", "ambience wind_fields", "stop ambience"}));
    // The record again counts requests, so the wind appears twice although the output started it
    // once. The unknown name appears in neither list.
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"gunshot", "wind_fields", "wind_fields"}));
    Sound::set_output(nullptr);
}

TEST_F(SoundKit, ASteadyFightReusesItsClipSlots) {
    // Far more clips than the table holds, each still playing: every handle stays valid
    // until its slot is taken by a newer clip, and the oldest go first.
    std::vector<SoundHandle> handles;
    // No frame runs inside the loop, so no clip can end by itself, and a handle can go stale only
    // by losing its slot.
    for (int i = 0; i < 200; ++i) handles.push_back(Sound::play_at("gunshot", {0, 0, float(i)}, 0.5f));
    EXPECT_EQ(handles.back().volume(), 0.5f);
    // A stale handle reads 0. If it looked at the slot alone it would find the later clip's 0.5,
    // and setting a volume through it would change a sound that is not its own.
    EXPECT_EQ(handles.front().volume(), 0.0f);  // its slot went to a later clip
    handles.back().set_volume(0.25f);
    EXPECT_EQ(handles.back().volume(), 0.25f);
}

TEST_F(SoundKit, HandleVolumeIsClampedAndEndsWithTheClip) {
    SpyOutput out;
    Sound::set_output(&out);
    // The lengths are chosen to lie on either side of the 0.1 s that passes below.
    SoundHandle a = Sound::play("explosion");  // 1.2 s
    SoundHandle b = Sound::play("typing");     // 0.03 s
    EXPECT_FLOAT_EQ(a.volume(), 1);
    a.set_volume(0.4f);
    b.set_volume(3);
    EXPECT_FLOAT_EQ(a.volume(), 0.4f);
    EXPECT_FLOAT_EQ(b.volume(), 1);
    a.set_volume(-2);
    EXPECT_FLOAT_EQ(a.volume(), 0);
    // The output gets the value after clamping, so -2 arrives as 0.
    EXPECT_EQ(out.calls.back(), "volume 0.00");

    frames(6);  // 0.1 s: the typing click is over, the explosion is not
    size_t calls = out.calls.size();
    b.set_volume(0.5f);
    // A setting that comes too late sends nothing on, so code may keep a handle without first
    // asking whether its clip has ended.
    EXPECT_EQ(out.calls.size(), calls) << "a finished clip is not touched";
    EXPECT_FLOAT_EQ(b.volume(), 0);
    a.set_volume(0.5f);
    EXPECT_FLOAT_EQ(a.volume(), 0.5f);
    // A handle that never belonged to a clip reads 0, just like one whose clip is over.
    EXPECT_FLOAT_EQ(SoundHandle().volume(), 0);
    Sound::set_output(nullptr);
}

TEST_F(SoundKit, MasterVolumeIsClampedAndTheMuteGateIsSeparate) {
    SpyOutput out;
    Sound::set_output(&out);
    const std::pair<float, float> volumes[] = {
        {0.5f, 0.5f}, {-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}};
    for (auto [in, want] : volumes) {
        Sound::set_master_volume(in);
        EXPECT_FLOAT_EQ(Sound::master_volume(), want) << in;
        EXPECT_FLOAT_EQ(out.gain, want) << in;
    }

    Sound::set_master_volume(0.7f);
    Sound::set_muted(true);
    EXPECT_FLOAT_EQ(out.gain, 0);
    // A volume slider that writes every frame must not undo the mute.
    Sound::set_master_volume(1);
    EXPECT_TRUE(Sound::muted());
    EXPECT_FLOAT_EQ(out.gain, 0);
    // The volume is stored while muted, and only the gain sent to the output is held at 0.
    EXPECT_FLOAT_EQ(Sound::master_volume(), 1);
    Sound::play("Button");
    EXPECT_EQ(Sound::played().back(), "Button") << "a muted play is still recorded";
    Sound::set_muted(false);
    // Lifting the mute brings back the volume written last, 1, and not the 0.7 that was set when
    // the mute began.
    EXPECT_FLOAT_EQ(out.gain, 1);
    Sound::set_output(nullptr);
}

}  // namespace
}  // namespace rb::test
