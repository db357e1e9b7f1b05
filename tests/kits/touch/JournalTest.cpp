// The run journal: its file form (written, read back, and refused when damaged) and the input
// path's record and replay.
#include <gtest/gtest.h>

#include <fstream>

#include "kits/touch/Journal.h"
#include "tests/kits/touch/TouchFixture.h"

namespace rb::test {

namespace {

// Builds a recording from values that a line-based text form could easily spoil: spaces, a line
// break, a percent sign, an empty text, a tiny negative float, and frame times that repeat and
// then change.
Recording sample() {
    Recording r;
    r.seed = 42;
    r.build = "abc";
    r.content = "00ff";
    r.run = "bot 3";
    r.interactive_ads = true;
    // One number and one text setting. The text holds a space, a line break and a percent sign, so
    // it survives only if the writer escapes what would otherwise split the record.
    r.prefs = {{"coins", false, 120, ""}, {"namefor", true, 0, "Ann Lee\n%"}};
    JournalFrame a;
    a.dt = 1.0 / 60;
    // A value like -1e-30 would become 0 if printed with a few decimals, and the comparison after
    // reading allows no rounding.
    a.input.push_back(JournalEvent::make(JournalEvent::axis, "Joystick Move Y", 0.25f, -1e-30f));
    a.input.push_back(JournalEvent::make(JournalEvent::button, "Fire", 0, 0, 3));
    a.gui.push_back(JournalEvent::make(JournalEvent::gui_click));
    a.gui.back().text = "OK ";
    JournalFrame b;
    // The same time as the frame before, while the third frame changes to 0.1, so both a repeated
    // and a new frame time go through write_frame.
    b.dt = 1.0 / 60;
    b.outside.push_back(JournalEvent::make(JournalEvent::ui_click, "3/0/12"));
    b.outside.push_back(JournalEvent::make(JournalEvent::ui_text, "3/1"));
    b.outside.back().text = "";
    b.outside.push_back(JournalEvent::make(JournalEvent::ad_finish, {}, 0, 0, 1));
    b.input.push_back(JournalEvent::make(JournalEvent::pointer, {}, 640.5f, 12));
    JournalFrame c;
    c.dt = 0.1;
    r.frames = {a, b, c};
    return r;
}

// Puts a recording together in the order the reader expects: header, frames, then an end line with
// the frame count. write_frame is also given the time of the previous frame, so the frames must be
// written in sequence.
std::string text_of(const Recording& r) {
    std::string t = write_recording_header(r);
    // No frame lasts -1 seconds, so the first frame always differs from its predecessor and its
    // time gets written. The reader refuses a first frame without one.
    double dt = -1;
    for (auto& f : r.frames) {
        t += write_frame(f, dt);
        dt = f.dt;
    }
    return t + write_recording_end(r.frames.size());
}

}  // namespace

TEST(JournalFile, WritesAndReadsBackEveryRecordExactly) {
    Recording r = sample(), back;
    std::string error;
    ASSERT_TRUE(read_recording(text_of(r), back, error)) << error;
    EXPECT_EQ(back.seed, 42u);
    EXPECT_EQ(back.build, "abc");
    EXPECT_EQ(back.content, "00ff");
    EXPECT_EQ(back.run, "bot 3");
    EXPECT_TRUE(back.interactive_ads);
    EXPECT_EQ(back.prefs, r.prefs);
    ASSERT_EQ(back.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Compared without a tolerance, because a replay stepped by a slightly different time
        // would drift away from the recorded run.
        EXPECT_EQ(back.frames[i].dt, r.frames[i].dt) << i;
        EXPECT_EQ(back.frames[i].input, r.frames[i].input) << i;
        EXPECT_EQ(back.frames[i].outside, r.frames[i].outside) << i;
        EXPECT_EQ(back.frames[i].gui, r.frames[i].gui) << i;
    }
}

TEST(JournalFile, RefusesDamagedFilesWithTheLine) {
    const std::string good = text_of(sample());
    // Cuts off the end line but keeps the three complete frames, so a case can add one bad record
    // and a matching count and fail for that record alone.
    const std::string no_end = good.substr(0, good.rfind("end "));
    // The message is a part of the expected error, not the whole of it. In the garbage text the
    // string is split after \x7f, since the E that follows would otherwise be read as one more hex
    // digit.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "line 1: not a ridgeback replay"},
        {"garbage", "\x7f" "ELF\x01\x02", "line 1: not a ridgeback replay"},
        {"cut in the header", good.substr(0, good.find("frames\n")), "ends inside its header (truncated)"},
        {"cut before the end", no_end, "without its end line (truncated)"},
        {"cut inside a line", no_end.substr(0, no_end.size() - 5), "line "},
        {"frame count", no_end + "end 7\n", "counts 7 frames, the file has 3"},
        {"text after the end", good + "f\n", "text after the end line"},
        {"unknown record", no_end + "z 1\nend 3\n", "unknown record"},
        {"bad number", no_end + "a 0000zz00 00000000 X\nend 3\n", "bad number"},
        {"not finite", no_end + "a 7f800000 00000000 X\nend 3\n", "not finite"},
        {"bad escape", no_end + "c 1/%g2\nend 3\n", "bad name"},
        {"input first", "ridgeback-replay 1\nseed 1\ncontent 0\nframes\nb 1 Fire\nend 0\n", "before the first frame"},
        {"no seed", "ridgeback-replay 1\ncontent 0\nframes\nend 0\n", "has no seed"},
        {"no content", "ridgeback-replay 1\nseed 1\nframes\nend 0\n", "no content hash"},
        {"frame time", "ridgeback-replay 1\nseed 1\ncontent 0\nframes\nf\nend 1\n", "a frame without its time"},
        {"huge store number", "ridgeback-replay 1\nseed 1\ncontent 0\npref i k 99999999999\nframes\nend 0\n",
         "bad store number"},
    };
    for (auto& c : cases) {
        Recording r;
        std::string error;
        EXPECT_FALSE(read_recording(c.text, r, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A failed read must not hand over part of a run, even when the fault comes last: with
        // "end 7" all three frames have been read before the count is found wrong.
        EXPECT_TRUE(r.frames.empty()) << c.what;
    }
}

TEST(JournalFile, LoadNamesTheFile) {
    TempDir dir;
    Recording r;
    std::string error;
    EXPECT_FALSE(load_recording((dir.path() / "missing.replay").string(), r, error));
    EXPECT_NE(error.find("missing.replay: cannot read"), std::string::npos) << error;
    std::ofstream((dir.path() / "cut.replay").string()) << "ridgeback-replay 1\nseed 1\n";
    EXPECT_FALSE(load_recording((dir.path() / "cut.replay").string(), r, error));
    EXPECT_NE(error.find("cut.replay: line 2: the file ends inside its header"), std::string::npos) << error;
}

// The input path recorded over a few frames and played back gives every frame the same
// buttons, keys, axes and pointer, whatever the devices do during the replay.
class JournalInputTest : public TouchTest {
protected:
    void TearDown() override {
        // The journal is shared by the whole program. Without this, a test that stops early at a
        // failed assertion would leave its recording or replay running for the next one.
        Journal::reset();
        TouchTest::TearDown();
    }
    // What the game can read in one frame. The defaulted comparison is exact for the floats too,
    // so a replay that is only nearly right fails.
    struct Seen {
        bool fire, fire_down, fire_up, space;
        float move, look_raw;
        Vec2 pointer;
        bool operator==(const Seen&) const = default;
    };
    static Seen seen() {
        // The values fill the fields of Seen by position, so their order must match the
        // declaration. Vertical is read smoothed and so depends on the earlier frames and their
        // times, while Mouse X is read raw.
        return {TouchInput::get_button("Fire"), TouchInput::get_button_down("Fire"), TouchInput::get_button_up("Fire"),
                TouchInput::get_key("Space"),   TouchInput::get_axis("Vertical"),    TouchInput::get_axis_raw("Mouse X"),
                TouchInput::pointer_position()};
    }
};

TEST_F(JournalInputTest, ReplayGivesTheRecordedInputEveryFrame) {
    load("format: 1\naxes:\n  Vertical: {negative: [key:S], positive: [key:W]}\n"
              "  Mouse X: {analog: [mouse:x], scale: 0.1, dead: 0}\nbuttons:\n  Fire: [mouse:left]\n");
    const std::string file = (dir_ / "run.replay").string();
    Recording header;
    // The reader refuses a recording without a content hash, so the header is given one.
    header.content = "0";
    std::string error;
    ASSERT_TRUE(Journal::start_recording(file, header, error)) << error;
    std::vector<Seen> recorded;
    for (int f = 0; f < 30; ++f) {
        if (f == 2) TouchInput::feed_device("key:W", 1);
        if (f == 9) TouchInput::feed_device("key:W", 0);
        if (f == 4 || f == 5) TouchInput::feed_device("mouse:x", 7);
        // Pressed before frame 6 and released before frame 7, which gives the down edge in frame 6
        // and the up edge in frame 7 that are checked after the loop.
        if (f == 6) TouchInput::feed_device("mouse:left", 1);
        if (f == 7) TouchInput::feed_device("mouse:left", 0);
        // Never released, so Space reads as held from frame 11 to the last one.
        if (f == 11) TouchInput::feed_key("Space", true);
        if (f == 20) TouchInput::feed_pointer({100, 200});
        // The frame's record is opened before frame() takes in what was fed, so the input lands in
        // the record of the frame that reads it. The time is the one frame() advances by.
        Journal::begin_frame_record(1.0 / 60);
        frame();
        recorded.push_back(seen());
    }
    // A file without its end line is refused, so the recording has to be stopped before the file
    // is read back.
    Journal::stop();
    // Makes sure the input arrived at all. Two runs in which nothing happened would also match.
    EXPECT_TRUE(recorded[6].fire_down && recorded[7].fire_up && recorded[12].space);

    Recording r;
    ASSERT_TRUE(load_recording(file, r, error)) << error;
    ASSERT_EQ(r.frames.size(), 30u);
    // Drops the held Space and the pointer position left from the recording run, so matching
    // values can come only from the journal.
    TouchInput::reset();
    load("format: 1\nbuttons:\n  Fire: [key:F]\n");  // the player's rig no longer matters
    Journal::start_replay(std::move(r));
    for (int f = 0; f < 30; ++f) {
        // Fire is bound to this key now, so if the device were heard, Fire would already be held
        // in frame 0, where the recording has it up.
        TouchInput::feed_device("key:F", 1);  // a device pressed during a replay is not heard
        double dt = 0;
        // Gives the recorded time of the next frame and must come before frame(), just as the
        // record call did.
        ASSERT_TRUE(Journal::begin_frame_replay(dt));
        EXPECT_EQ(dt, 1.0 / 60);
        frame();
        EXPECT_EQ(seen(), recorded[f]) << "frame " << f;
    }
    double dt = 0;
    // All 30 frames are used up, and the replay reports its end by returning false.
    EXPECT_FALSE(Journal::begin_frame_replay(dt));
}

}  // namespace rb::test
