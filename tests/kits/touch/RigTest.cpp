/*
 * Checks how rig files are read: faulty ones are refused with a line and column in the log, a
 * player's file is laid over the shipped one, and the shipped rig holds the names in the polled
 * list. Each test writes or picks a file, loads it through TouchInput and then looks at the log,
 * the known names, or the values read after feeding devices. Loading is all or nothing for each
 * file, so the tests also check which rig is in force after a failure.
 */
#include "tests/kits/touch/TouchFixture.h"

namespace rb::test {
namespace {

// One faulty rig and the place and message expected for it. Places are line:column, both counted
// from 1.
struct BadRig {
    const char* text;
    const char* error;  // what the log must hold after "<file>:"
};

TEST_F(TouchTest, BadRigsAreReportedWithTheirPlaceAndChangeNothing) {
    // A good rig to start from. Its button Old occurs in none of the bad files, so it can show
    // afterwards that this rig is still in force.
    ASSERT_TRUE(load("format: 1\nbuttons:\n  Old: [key:O]\n")) << all_log();
    // The place points at the faulty item itself. In the first case the third line is "  Fire:
    // [mouse:left, pad:lefft]", where the bracket is column 9, mouse:left fills 10 to 19, and the
    // bad control begins at 22.
    const BadRig cases[] = {
        {"format: 1\nbuttons:\n  Fire: [mouse:left, pad:lefft]\n", "3:22: unknown device control \"pad:lefft\""},
        {"format: 1\nbuttons:\n  Fire: [mouse:left, \"key:\"]\n", "3:22: unknown device control \"key:\""},
        {"format: 1\nbuttons:\n  Fire: [mouse:left, [key:A]]\n", "3:22: expected a device control"},
        {"format: 1\naxes:\n  Horizontal:\n    positive: [key:D]\n    sensitivty: 2\n",
         "5:5: axis \"Horizontal\" has no option \"sensitivty\""},
        {"format: 1\naxes:\n  H: {positive: [key:D], gravity: fast}\n", "3:35: gravity: expected a number"},
        {"format: 1\naxes:\n  H: {analog: [pad:leftx], dead: 1}\n", "3:34: dead: expected a value from 0 up to 1"},
        {"format: 1\naxes:\n  H: [key:D]\n", "3:6: axis \"H\": expected a map"},
        {"buttons:\n  Fire: [mouse:left]\n", "1:1: format: missing (this is format 1)"},
        {"format: 2\n", "1:9: format: expected 1"},
        {"format: 1\nbutton:\n  Fire: [mouse:left]\n", "2:1: unknown section \"button\""},
        {"format: 1\naxes:\n  Fire: {analog: [pad:leftx]}\nbuttons:\n  Fire: [mouse:left]\n",
         "5:3: \"Fire\" is both an axis and a button"},
        {"format: 1\nbuttons:\n  Fire: [mouse:left]\ntouch:\n  - {button: Jump, size: [90, 90]}\n",
         "5:5: touch control feeds \"Jump\", which is not a button of the rig"},
        {"format: 1\naxes:\n  H: {}\ntouch:\n  - {stick: [H, V]}\n", "5:5: touch control feeds \"V\", which is not an axis of the rig"},
        {"format: 1\nbuttons:\n  Fire: []\ntouch:\n  - {label: X}\n",
         "5:5: a touch control needs exactly one of stick:, swipe:, button: or key:"},
        {"format: 1\nbuttons:\n  Fire: []\ntouch:\n  - {button: Fire, size: [0, 90]}\n",
         "5:26: size: expected a width and height above 0"},
        {"format: 1\nbuttons:\n  Fire: [mouse:left\n", "4:1: end of sequence flow not found"},
        {"format: 1\nbuttons: [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n",
         "1:1: nesting deeper than 32 levels"},
    };
    for (const BadRig& c : cases) {
        SCOPED_TRACE(c.text);
        // An error left from the previous case must not be taken for this one.
        Log::clear();
        std::string file = write("bad.yaml", c.text);
        EXPECT_FALSE(TouchInput::load_rig(file));
        std::string want = file + ":" + c.error;
        bool found = false;
        // A search backwards from position 0 that has to return 0 is a test for a prefix, so the
        // message may go on after the expected text. A line of another level does not count.
        for (auto& l : Log::lines()) found |= l.level == LogLevel::error && l.text.rfind(want, 0) == 0;
        EXPECT_TRUE(found) << "want " << want << "\ngot\n" << all_log();
        EXPECT_TRUE(TouchInput::rig_has("Old")) << "a bad rig replaced the good one";
        // Several cases define a valid Fire before the fault, such as the one whose touch control
        // feeds an unknown Jump. Nothing read before the error may be applied.
        EXPECT_FALSE(TouchInput::rig_has("Fire"));
    }
    Log::clear();
    std::string missing = (dir_ / "none.yaml").string();
    EXPECT_FALSE(TouchInput::load_rig(missing));
    EXPECT_TRUE(logged(missing + ": cannot read the rig file: it does not exist")) << all_log();
}

// The player's file names Fire only. That name loses its shipped binding entirely, while the other
// button, the axis and the touch control come through from the shipped file.
TEST_F(TouchTest, TheUserFileReplacesBindingsByName) {
    std::string base = write("content/rig.yaml", R"(format: 1
axes:
  Horizontal: {positive: [key:D]}
buttons:
  Fire: [mouse:left]
  Jump: [key:Space]
touch:
  - {button: Fire}
)");
    std::string user = write("data/rig.yaml", "format: 1\nbuttons:\n  Fire: [key:J]\n");
    ASSERT_TRUE(TouchInput::load_rig(base, user)) << all_log();
    TouchInput::feed_device("mouse:left", 1);
    TouchInput::feed_device("key:Space", 1);
    TouchInput::feed_device("key:D", 1);
    frame();
    // mouse:left is down, but the override replaces the list of controls instead of adding key:J
    // to it.
    EXPECT_FALSE(TouchInput::get_button("Fire")) << "the shipped binding was replaced";
    EXPECT_TRUE(TouchInput::get_button("Jump"));
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Horizontal"), 1.0f);
    EXPECT_EQ(TouchInput::touch_controls().size(), 1u);
    // Held back until now so that the press falls in the second frame and can be seen as a down
    // edge.
    TouchInput::feed_device("key:J", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button_down("Fire"));

    // A broken personal file is reported and the shipped rig stays in force.
    std::string bad = write("data/rig.yaml", "format: 1\nbuttons:\n  Fire: [key:J, joystick:1]\n");
    Log::clear();
    // The bad file was written over the earlier override at the same path. The result is false
    // although the shipped rig has been loaded, so a false result does not mean that no rig is in
    // force.
    EXPECT_FALSE(TouchInput::load_rig(base, bad));
    EXPECT_TRUE(logged("the rig overrides in " + bad + " were not applied")) << all_log();
    bool placed = false;
    // The place is that of the second control in the list: key:J fills columns 10 to 14 and
    // joystick:1 begins at 17.
    for (auto& l : Log::lines()) placed |= l.text.rfind(bad + ":3:17: unknown device control", 0) == 0;
    EXPECT_TRUE(placed) << all_log();
    // With key:J released, a held Fire can come only from mouse:left, which has been down since
    // before the reload.
    TouchInput::feed_device("key:J", 0);
    frame();
    EXPECT_TRUE(TouchInput::get_button("Fire")) << "mouse:left is Fire again";

    // No personal file is the usual case, not an error.
    Log::clear();
    // Neither the file nor its folder exists, yet the load succeeds and logs nothing. Only a
    // missing shipped rig is an error.
    EXPECT_TRUE(TouchInput::load_rig(base, (dir_ / "nobody" / "rig.yaml").string()));
    EXPECT_TRUE(Log::lines().empty()) << all_log();
}

// Every name the game polls must be in the shipped rig, or the control could never be fed.
TEST_F(TouchTest, TheShippedRigHasEveryNameTheGamePolls) {
    // Reads the real rig from the source tree, not a copy made for the test, so a change to that
    // file is checked here.
    ASSERT_TRUE(TouchInput::load_rig(source_dir() + "/content/rig.yaml")) << all_log();
    EXPECT_TRUE(Log::lines().empty()) << all_log();
    const char* const polled[] = {
        // The player's controls.
        "Left", "Right", "Forward", "Back", "Joystick Move X", "Joystick Move Y", "Joystick Look X",
        "Joystick Look Y", "Mouse X", "Mouse Y", "Xbox R Trigger", "Xbox L Trigger", "Xbox Dpad X", "Xbox Dpad Y",
        "Mouse Scroll Wheel", "Fire", "Zoom", "Reload", "Fire Mode", "Jump", "Crouch", "Prone", "Sprint", "Lean Left",
        "Lean Right", "Use", "Toggle Camera", "Throw Grenade", "Toggle Deadzone Aiming", "Melee Attack",
        "Toggle Flashlight", "Holster Weapon", "Drop Weapon", "Bullet Time", "Help", "Main Menu", "Pause",
        "Select Next Weapon", "Select Previous Weapon", "Select Next Grenade", "Select Weapon 1", "Select Weapon 2",
        "Select Weapon 3", "Select Weapon 4", "Select Weapon 5", "Select Weapon 6", "Select Weapon 7",
        "Select Weapon 8", "Select Weapon 9", "Select Weapon 0",
        // The free camera of the aircraft display.
        "Horizontal", "Vertical", "Fire2"};
    // This holds for axes and buttons, and also for a button with an empty list of controls, so it
    // shows that the name is known and not that something is bound to it.
    for (const char* name : polled) EXPECT_TRUE(TouchInput::rig_has(name)) << name;
    EXPECT_FALSE(TouchInput::touch_controls().empty());

    // A few bindings a player relies on.
    TouchInput::feed_device("key:W", 1);
    // Bound to a key, not to a button, so it is read below through the key query.
    TouchInput::feed_device("pad:back", 1);
    TouchInput::feed_device("pad:righttrigger", 0.6f);
    TouchInput::feed_device("pad:dpright", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button("Forward"));
    // The same W key drives both the button Forward and this axis.
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Vertical"), 1.0f);
    EXPECT_TRUE(TouchInput::get_key_down("Escape")) << "the pad's back button is the back key";
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Xbox R Trigger"), 0.6f);
    // This is the smoothed read, and it is already 1 after a single frame. A key ramping at
    // sensitivity 3 would have reached only 0.05.
    EXPECT_FLOAT_EQ(TouchInput::get_axis("Xbox Dpad X"), 1.0f) << "the d-pad reads whole steps";
}

}  // namespace
}  // namespace rb::test
