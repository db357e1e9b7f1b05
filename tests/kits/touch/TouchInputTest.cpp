/*
 * Checks how fed input turns into what the game reads. Devices, or names fed directly, are set
 * first, and frame() then takes them in, so a value is seen only from the next frame on. The tests
 * follow press and release edges, several sources feeding one name, the ramp of key axes, the
 * shaping of analog ones, and what a reset or a reload does to held input. They share one small
 * rig, loaded afresh for each test.
 */
#include <cmath>
#include <functional>

#include "tests/kits/touch/TouchFixture.h"

namespace rb::test {
namespace {

// Horizontal mixes keys with a stick and a dead zone, Look scales mouse motion, and Flipped
// inverts both a key and a stick. Fire has three sources, Help has none, and Escape is a key that
// a pad button can also press.
const char* const k_rig = R"(format: 1
axes:
  Horizontal: {negative: [key:A], positive: [key:D], analog: [pad:leftx], dead: 0.2}
  Look: {analog: [mouse:x], scale: 0.5}
  Flipped: {positive: [key:U], analog: [pad:righty], invert: true}
buttons:
  Fire: [mouse:left, key:Left Ctrl, pad:righttrigger]
  Help: []
keys:
  Escape: [pad:back]
)";

class TouchInputTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        ASSERT_TRUE(load(k_rig)) << all_log();
    }
};

// One way to press something, together with the queries that should notice it, so that a single
// sequence of steps can test buttons and keys alike.
struct Control {
    const char* what;
    std::function<void(bool)> set;
    std::function<bool()> held, down, up;  // up: null for keys, which have no up query
};

// Makes a setter that feeds one device control. The on and off values matter for a trigger, which
// counts as pressed past half way: 0.8 presses it and 0.2, though not 0, releases it. The name is
// kept as a pointer, so it has to be a literal or otherwise outlive the setter.
std::function<void(bool)> device(const char* control, float on = 1, float off = 0) {
    return [=](bool held) { TouchInput::feed_device(control, held ? on : off); };
}

Control button(const char* what, std::function<void(bool)> set, const char* name = "Fire") {
    return {what, std::move(set), [=] { return TouchInput::get_button(name); },
            [=] { return TouchInput::get_button_down(name); }, [=] { return TouchInput::get_button_up(name); }};
}

Control key(const char* what, std::function<void(bool)> set, const char* name = "Escape") {
    // The empty last entry tells the test to skip the up check.
    return {what, std::move(set), [=] { return TouchInput::get_key(name); }, [=] { return TouchInput::get_key_down(name); },
            nullptr};
}

TEST_F(TouchInputTest, DownAndUpAreTrueInOneFrameOnly) {
    const Control cases[] = {
        button("feed_button", [](bool h) { TouchInput::feed_button("Fire", h); }),
        button("mouse button through the rig", device("mouse:left")),
        button("trigger past half way", device("pad:righttrigger", 0.8f, 0.2f)),
        key("feed_key", [](bool h) { TouchInput::feed_key("Escape", h); }),
        key("keyboard key", device("key:Escape")),
        key("pad button standing in for a key", device("pad:back")),
        key("a bound key still feeds its own key", device("key:Left Ctrl"), "Left Ctrl"),
        key("a key the rig never names", device("key:F7"), "F7"),
    };
    for (const Control& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing held and a fresh rig, so a control from the case before
        // cannot keep Fire or Escape down.
        TouchInput::reset();
        ASSERT_TRUE(load(k_rig));
        auto expect = [&](bool held, bool down, bool up, const char* when) {
            EXPECT_EQ(c.held(), held) << when;
            EXPECT_EQ(c.down(), down) << when;
            if (c.up) {
                EXPECT_EQ(c.up(), up) << when;
            }
            // A case feeds just one control, so a press of any key must show in exactly the frames
            // where that control goes down.
            EXPECT_EQ(TouchInput::any_key_down(), down) << when;
        };
        frame();
        c.set(true);
        // Feeding alone changes nothing that can be read. The state moves on only when a frame
        // begins.
        expect(false, false, false, "fed, before the next frame");
        frame();
        expect(true, true, false, "first frame held");
        frame();
        expect(true, false, false, "held from before");
        c.set(true);  // a repeat of the same state is no new press
        frame();
        expect(true, false, false, "fed held again");
        c.set(false);
        frame();
        expect(false, false, true, "let go");
        frame();
        expect(false, false, false, "after letting go");
        c.set(true);
        frame();
        expect(true, true, false, "pressed again");
        c.set(false);
        // Lets the release take effect, so that the tap below starts from a control that is up.
        frame();
        // A tap that begins and ends between two frames still reads as one frame held.
        c.set(true);
        c.set(false);
        frame();
        // The final state fed is up, but the press in between is kept for one frame. The release
        // is put off to the following frame, so the game sees both edges.
        expect(true, true, false, "tapped between frames");
        frame();
        expect(false, false, true, "after the tap");
    }
}

TEST_F(TouchInputTest, UnfedNamesReadNothing) {
    frame();
    // A known axis with no input, a button with no controls, and a name that is not in the rig.
    // Each is asked as an axis, a button and a key, and a wrong kind of name reads as nothing too.
    for (const char* name : {"Horizontal", "Help", "Nothing At All"}) {
        EXPECT_EQ(TouchInput::get_axis(name), 0.0f) << name;
        EXPECT_EQ(TouchInput::get_axis_raw(name), 0.0f) << name;
        EXPECT_FALSE(TouchInput::get_button(name)) << name;
        EXPECT_FALSE(TouchInput::get_button_down(name)) << name;
        EXPECT_FALSE(TouchInput::get_button_up(name)) << name;
        EXPECT_FALSE(TouchInput::get_key(name)) << name;
    }
    EXPECT_FALSE(TouchInput::any_key_down());
    EXPECT_TRUE(TouchInput::rig_has("Help"));
    EXPECT_FALSE(TouchInput::rig_has("Nothing At All"));
    EXPECT_FALSE(TouchInput::rig_has("Escape")) << "keys are not rig names";
}

TEST_F(TouchInputTest, AButtonIsHeldWhileAnySourceHoldsIt) {
    TouchInput::feed_device("mouse:left", 1);
    frame();
    TouchInput::feed_device("key:Left Ctrl", 1);
    TouchInput::feed_button("Fire", true);
    frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_FALSE(TouchInput::get_button_down("Fire")) << "a second source is no new press";
    TouchInput::feed_device("mouse:left", 0);
    // Two of the three sources let go. The key still holds Fire, so there is no up edge until it
    // is released as well.
    TouchInput::feed_button("Fire", false);
    frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_FALSE(TouchInput::get_button_up("Fire"));
    TouchInput::feed_device("key:Left Ctrl", 0);
    frame();
    EXPECT_FALSE(TouchInput::get_button("Fire"));
    EXPECT_TRUE(TouchInput::get_button_up("Fire"));
}

TEST_F(TouchInputTest, AnAxisReadsItsLargestSource) {
    TouchInput::feed_device("pad:leftx", 0.5f);
    TouchInput::feed_axis("Horizontal", -0.3f);
    frame();
    // Largest means furthest from 0, whatever the sign: 0.5 from the stick wins over the fed -0.3.
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Horizontal"), 0.5f);
    TouchInput::feed_device("pad:leftx", 0);
    // The stick is back at 0, which leaves the fed value as the largest. It is not fed again in
    // these three frames.
    frames(3);
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Horizontal"), -0.3f) << "a fed value stays until changed";
    TouchInput::feed_device("key:D", 1);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 1.0f);
    // Raw and smoothed reads choose their source separately. Raw compares 1 with -0.3 and takes
    // the key. Smoothed has the key at 3 / 60 = 0.05, which is nearer to 0 than -0.3, so the fed
    // value still wins.
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Horizontal"), -0.3f) << "the key has only ramped to 0.05";
    // A name the rig does not list can still be fed and read.
    TouchInput::feed_axis("Free", 0.25f);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Free"), 0.25f);
}

TEST_F(TouchInputTest, KeyAxesRampWhileRawJumps) {
    TouchInput::feed_device("key:D", 1);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 1.0f);
    EXPECT_NEAR(TouchInput::get_axis("Horizontal"), 0.05f, 1e-6);  // sensitivity 3 at 60 frames a second
    // Ten frames in all since the press, at 0.05 each, make 0.5.
    frames(9);
    EXPECT_NEAR(TouchInput::get_axis("Horizontal"), 0.5f, 1e-5);
    // The 25 steps would add up to 1.25, but the ramp stops at the raw value of 1.
    frames(15);
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Horizontal"), 1.0f) << "never past the raw value";
    TouchInput::feed_device("key:D", 0);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 0.0f);
    EXPECT_NEAR(TouchInput::get_axis("Horizontal"), 0.95f, 1e-5);  // gravity 3
    // Ten frames after the release, 1 has fallen by 10 * 0.05 to 0.5, the value from which the
    // reversal below starts.
    frames(9);
    EXPECT_NEAR(TouchInput::get_axis("Horizontal"), 0.5f, 1e-5);
    // Reversing snaps through 0 instead of ramping down first.
    TouchInput::feed_device("key:A", 1);
    // In one frame the value goes from 0.5 to -0.05: it drops to 0 and takes a single step the
    // other way. Ramping down first would have given 0.45.
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), -1.0f);
    EXPECT_NEAR(TouchInput::get_axis("Horizontal"), -0.05f, 1e-6);
    // Both keys together cancel.
    TouchInput::feed_device("key:D", 1);
    // The raw value is 0 in the first of these frames, and the smoothed one has ample time to
    // return from -0.05.
    frames(60);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Horizontal"), 0.0f);
}

// Analog input is not ramped, so both reads agree after one frame. Outside the dead zone the value
// is kept as it is and not stretched: with a dead zone of 0.2, 0.42 still reads 0.42.
TEST_F(TouchInputTest, AnalogAxesPassThroughShapedByTheRig) {
    struct Case {
        const char* control;
        float fed;
        const char* axis;
        float reads;
    } cases[] = {
        {"pad:leftx", 0.42f, "Horizontal", 0.42f},
        {"pad:leftx", -0.9f, "Horizontal", -0.9f},
        {"pad:leftx", 0.19f, "Horizontal", 0.0f},  // inside the dead zone
        {"pad:leftx", -0.19f, "Horizontal", 0.0f},
        {"pad:righty", 0.5f, "Flipped", -0.5f},  // inverted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.fed));
        TouchInput::feed_device(c.control, c.fed);
        frame();
        EXPECT_FLOAT_EQ(TouchInput::get_axis(c.axis), c.reads);
        EXPECT_FLOAT_EQ(TouchInput::get_axis_raw(c.axis), c.reads);
        // Stick values stay until changed, so this one is put back to 0 before the next case. That
        // takes effect at the next frame.
        TouchInput::feed_device(c.control, 0);
    }
    // Takes in the 0 fed for the last case, so the stick no longer adds to Flipped when the key is
    // tested.
    frame();
    TouchInput::feed_device("key:U", 1);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Flipped"), -1.0f) << "invert flips keys too";
    EXPECT_LT(TouchInput::get_axis("Flipped"), 0.0f);
    TouchInput::feed_device("key:U", 0);
    // A value fed by name skips the invert option, so it comes back with its own sign. The wait
    // gives the released key's ramp time to run out.
    TouchInput::feed_axis("Flipped", 0.7f);
    frames(60);
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Flipped"), 0.7f) << "a fed value is read as given";
}

TEST_F(TouchInputTest, MouseMotionIsReadForOneFrame) {
    TouchInput::feed_device("mouse:x", 3);
    // Motion within a frame adds up, unlike a stick, where the last value counts: (3 + 4) * 0.5 =
    // 3.5.
    TouchInput::feed_device("mouse:x", 4);
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Look"), 3.5f);  // the motion of the frame, scaled by 0.5
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Look"), 3.5f);
    EXPECT_FALSE(TouchInput::any_key_down()) << "motion is no key press";
    // No 0 has to be fed. Motion ends by itself with the frame that read it.
    frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Look"), 0.0f);
}

TEST_F(TouchInputTest, AnyKeyCountsUnboundButtonsButNotSticks) {
    TouchInput::feed_device("pad:leftx", 1);
    // This trigger is bound to nothing in the rig. The right one is bound to Fire, and its press
    // does count as a key in the edge test above.
    TouchInput::feed_device("pad:lefttrigger", 1);
    frame();
    EXPECT_FALSE(TouchInput::any_key_down());
    // In no binding of the rig either, but a pad button counts as a press all the same.
    TouchInput::feed_device("pad:guide", 1);
    frame();
    EXPECT_TRUE(TouchInput::any_key_down());
    frame();
    EXPECT_FALSE(TouchInput::any_key_down());
    TouchInput::feed_device("pad:nonsense", 1);
    // The control is a valid one bound to Fire, so only the bad number can be the reason that
    // nothing happens.
    TouchInput::feed_device("mouse:left", NAN);
    frame();
    EXPECT_FALSE(TouchInput::any_key_down()) << "unknown controls and bad values are ignored";
    EXPECT_FALSE(TouchInput::get_button("Fire"));
}

TEST_F(TouchInputTest, PointerMovesAtTheNextFrame) {
    TouchInput::feed_pointer({640, 360});
    EXPECT_EQ(TouchInput::pointer_position(), (Vec2{0, 0}));
    frame();
    EXPECT_EQ(TouchInput::pointer_position(), (Vec2{640, 360}));
}

// A name kept from frame to frame follows the kit's names: one not known yet reads nothing
// until it is fed, an axis's name asked as a button is no button, and one found before a
// reset is found again after it.
TEST_F(TouchInputTest, AKeptNameFollowsTheKitsNames) {
    // These three objects are kept through the whole test, including the reset, so whatever they
    // remember of an earlier lookup has to be renewed when the kit's names change.
    const TouchName fire{"Fire"}, later{"Fed Later"}, horizontal{"Horizontal"};
    TouchInput::feed_device("mouse:left", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button(fire));
    EXPECT_TRUE(TouchInput::get_button_down(fire));
    // Asked for before the name exists. That it was not found must not be remembered once it is
    // fed.
    EXPECT_FALSE(TouchInput::get_button(later));
    TouchInput::feed_button("Fed Later", true);
    TouchInput::feed_device("key:D", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button(later)) << "a name added since it was first asked for";
    EXPECT_FALSE(TouchInput::get_button_down(fire));
    EXPECT_EQ(TouchInput::get_axis_raw(horizontal), 1.0f);
    EXPECT_FALSE(TouchInput::get_button(horizontal)) << "an axis is not a button";
    EXPECT_FALSE(TouchInput::get_button_up(horizontal));
    EXPECT_GT(TouchInput::get_axis(horizontal), 0.0f);

    TouchInput::reset();
    ASSERT_TRUE(load(k_rig));
    frame();
    EXPECT_FALSE(TouchInput::get_button(fire)) << "nothing held after a reset";
    // A different source from the one before the reset, so the press must come through the newly
    // loaded rig.
    TouchInput::feed_device("key:Left Ctrl", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button(fire)) << "found again in the new rig";
    EXPECT_EQ(TouchInput::get_button(fire), TouchInput::get_button("Fire"));
}

TEST_F(TouchInputTest, AReloadKeepsHeldControlsHeld) {
    TouchInput::feed_device("mouse:left", 1);
    frame();
    // A reload without a reset swaps the rig but keeps the state of the devices. The button also
    // remembers that it was down, so the next frame shows no second press.
    ASSERT_TRUE(load(k_rig));
    frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_FALSE(TouchInput::get_button_down("Fire"));
}

}  // namespace
}  // namespace rb::test
