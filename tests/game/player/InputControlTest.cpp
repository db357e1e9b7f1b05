// The control mapping: buttons and sticks into the kit's input fields, dead zones, the look
// curve, the d-pad presses, assisted fire and the pickup switch requests.
#include <cmath>

#include "engine/core/Math.h"
#include "game/settings/PlayerPref.h"
#include "tests/game/player/PlayerFixture.h"

namespace game::test {
namespace {

using rb::TouchInput;

// Feeds named buttons and axes into TouchInput, runs frames, and reads what InputControl made of
// them. Fed values are static and stay until fed again, so a control counts as held over several
// frames and has to be released explicitly. Nothing reaches the fields until a frame has run,
// which is why feeding, frames and checks alternate. The later tests add a target for assisted
// fire, a frozen player, and the forgunchange flags that turn into weapon selections.
void hold(const char* name) { TouchInput::feed_button(name, true); }
void release(const char* name) { TouchInput::feed_button(name, false); }
void axis(const char* name, float v) { TouchInput::feed_axis(name, v); }

class InputControlTest : public PlayerTest {};

// Each button adds -1 or 1 to its axis, so opposite buttons cancel to 0. The stick stays at rest
// here, which makes the totals moveX and moveY equal to the button parts moveXButton and
// moveYButton.
TEST_F(InputControlTest, MovementButtonsAloneAndTogether) {
    load_player();
    struct Case {
        std::vector<const char*> held;
        float x, y;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{"Left"}, -1, 0},
        {{"Right"}, 1, 0},
        {{"Left", "Right"}, 0, 0},
        {{"Forward"}, 0, 1},
        {{"Back"}, 0, -1},
        {{"Forward", "Back"}, 0, 0},
        {{"Left", "Forward"}, -1, 1},
        {{"Left", "Right", "Back"}, 0, -1},
    };
    for (const Case& c : cases) {
        // Clears the previous case and lets a frame see it, because buttons stay held until they
        // are released.
        for (const char* b : {"Left", "Right", "Forward", "Back"}) release(b);
        frames(1);
        for (const char* b : c.held) hold(b);
        frames(1);
        const InputControl& in = input();
        std::string what = std::to_string(c.held.size()) + " held, first " + (c.held.empty() ? "-" : c.held[0]);
        EXPECT_EQ(in.moveXButton, c.x) << what;
        EXPECT_EQ(in.moveYButton, c.y) << what;
        EXPECT_EQ(in.moveX, c.x) << what;
        EXPECT_EQ(in.moveY, c.y) << what;
    }
    // The last case left Left, Right and Back held. Dropping two of them and adding Forward leaves
    // exactly Left and Forward for the check of the hold flags.
    release("Right");
    release("Back");
    hold("Forward");
    frames(1);
    EXPECT_TRUE(input().forwardHold && input().leftHold && !input().rightHold && !input().backHold);
}

// The dead zone works on the length of the stick vector, not on each axis. For (-0.375, -0.5) the
// length is 0.625, which rescales to (0.625 - 0.25) / 0.75 = 0.5; times the direction (-0.6, -0.8)
// that gives (-0.3, -0.4). For (0.14, 0.14) the length is about 0.198, below 0.25, so both axes
// become 0.
TEST_F(InputControlTest, RadialDeadZoneOnBothSticks) {
    load_player();
    struct Case {
        float x, y;        // raw stick
        float ox, oy;      // after the dead zone of 0.25
    };
    const Case cases[] = {
        {0.2f, 0, 0, 0},                   // inside
        {0, 0.25f, 0, 0},                  // exactly on the edge: (0.25 - 0.25) / 0.75
        {0.625f, 0, 0.5f, 0},              // (0.625 - 0.25) / 0.75
        {0, -1, 0, -1},                    // full deflection stays full
        {-0.375f, -0.5f, -0.3f, -0.4f},    // length 0.625 on a diagonal keeps its direction
        {0.14f, 0.14f, 0, 0},              // each axis past 0.1, the length still inside
    };
    for (const Case& c : cases) {
        axis("Joystick Move X", c.x);
        axis("Joystick Move Y", c.y);
        axis("Joystick Look X", c.x);
        axis("Joystick Look Y", c.y);
        frames(1);
        const InputControl& in = input();
        std::string what = "stick (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
        EXPECT_NEAR(in.moveInput.x, c.ox, 1e-5) << what;
        EXPECT_NEAR(in.moveInput.y, c.oy, 1e-5) << what;
        // lookInput is the stick after the dead zone but before the look curve, so it matches the
        // move stick here. lookX and lookY would not.
        EXPECT_NEAR(in.lookInput.x, c.ox, 1e-5) << what;
        EXPECT_NEAR(in.lookInput.y, c.oy, 1e-5) << what;
        EXPECT_NEAR(in.moveX, c.ox, 1e-5) << what;
        EXPECT_NEAR(in.moveY, c.oy, 1e-5) << what;
    }
}

TEST_F(InputControlTest, DeadZoneAtTheEndsOfItsRange) {
    // A bare component without a scene is enough, since the dead zone is set directly and
    // dead_zone is called without an update.
    InputControl in;
    in.deadzone = 0;
    EXPECT_EQ(in.dead_zone({0, 0}), (rb::Vec2{0, 0}));  // a stick at rest has no direction
    EXPECT_NEAR(in.dead_zone({0.5f, 0}).x, 0.5f, 1e-6);
    // At 1 the rescaling divisor 1 - deadzone is 0, so the result has to be forced to zero. That
    // also holds for (0.8, 0.8), whose length of about 1.13 lies beyond the dead zone.
    in.deadzone = 1;
    EXPECT_EQ(in.dead_zone({1, 0}), (rb::Vec2{0, 0}));
    EXPECT_EQ(in.dead_zone({0.8f, 0.8f}), (rb::Vec2{0, 0}));
}

TEST_F(InputControlTest, ButtonAndStickAddUpWithoutClamping) {
    load_player();
    hold("Forward");
    axis("Joystick Move Y", 1);
    frames(1);
    // Button 1 plus full stick 1 gives 2; code that reads moveY must not assume a range of -1 to
    // 1.
    EXPECT_NEAR(input().moveY, 2, 1e-5);
    EXPECT_EQ(input().moveX, 0);
    release("Forward");
    hold("Left");
    axis("Joystick Move Y", 0);
    axis("Joystick Move X", -0.625f);
    frames(1);
    // The stick's -0.625 becomes -0.5 after the dead zone, and the Left button adds -1.
    EXPECT_NEAR(input().moveX, -1.5f, 1e-5);
}

TEST_F(InputControlTest, LookCurveAtSixtyFramesASecond) {
    load_player();
    struct Case {
        float stick, mouse, look;
    };
    // The stick's dead zone comes first: a raw 0.625 is a deflection of 0.5.
    const Case cases[] = {
        {0.625f, 0, 0.25f}, {1, 0, 1}, {-0.625f, 0, -0.25f}, {-1, 0, -1},
        {0.2f, 0, 0},            // inside the dead zone
        {0, 0.3f, 0.3f},         // raw mouse motion passes straight through
        {0.625f, -0.1f, 0.15f},
    };
    // One axis at a time: the dead zone works on the stick's length.
    for (const Case& c : cases) {
        // All four axes are fed each time because the other half of the loop leaves its own values
        // behind, and a leftover on the second axis would change both the stick's length and the
        // result.
        axis("Joystick Look X", c.stick);
        axis("Joystick Look Y", 0);
        axis("Mouse X", c.mouse);
        axis("Mouse Y", 0);
        frames(1);
        EXPECT_NEAR(input().lookX, c.look, 1e-4) << c.stick << " / " << c.mouse;
        EXPECT_EQ(input().lookY, 0);
        axis("Joystick Look X", 0);
        axis("Joystick Look Y", c.stick);
        axis("Mouse X", 0);
        axis("Mouse Y", c.mouse);
        frames(1);
        EXPECT_NEAR(input().lookY, c.look, 1e-4) << c.stick << " / " << c.mouse;
        EXPECT_EQ(input().lookX, 0);
    }
    EXPECT_NEAR(input().AccelerateInput(0.5f), 0.25f, 1e-5);
}

TEST_F(InputControlTest, LookCurveFollowsTheSmoothedFrameTime) {
    InputControl in;
    // Runs two seconds of 30 fps frames so that the smoothed frame time has settled before the
    // curve is read; a single step would still carry older values.
    for (int i = 0; i < 60; ++i) rb::Engine::get().step(1.0 / 30.0);  // no scene: only the clock
    // The squared value is scaled by frame time relative to 1/60 s: 0.25 * 2 = 0.5 here, and -1 *
    // 2 = -2 below. This keeps the turn per second the same when frames get longer.
    EXPECT_NEAR(in.AccelerateInput(0.5f), 0.5f, 1e-3);  // twice the 60 fps value per frame
    EXPECT_NEAR(in.AccelerateInput(-1), -2, 1e-3);
}

// The d-pad arrives as an axis, so presses have to be derived: a latch for each direction (the
// xbdp state fields) remembers that the direction was already held, and the press field is true
// only in the frame that sets the latch.
TEST_F(InputControlTest, DpadPressesOnlyInTheFirstFrameOfAHold) {
    load_player();
    InputControl& in = input();
    axis("Xbox Dpad X", 1);
    axis("Xbox Dpad Y", 1);
    const bool want_press[3] = {true, false, false};
    for (bool press : want_press) {
        frames(1);
        EXPECT_EQ(in.xboxDpadRightPress, press);
        EXPECT_TRUE(in.xboxDpadRightHold);
        EXPECT_FALSE(in.xboxDpadLeftHold);
        EXPECT_EQ(in.xboxDpadUpPress, press);
        EXPECT_TRUE(in.xboxDpadUpHold);
        EXPECT_FALSE(in.xboxDpadDownHold);
    }
    // Straight over to the other side: a fresh press there.
    axis("Xbox Dpad X", -1);
    axis("Xbox Dpad Y", -1);
    frames(1);
    // Going from 1 to -1 never passes through 0, so the right latch has to be cleared by the
    // opposite direction as well, not just by the centre.
    EXPECT_TRUE(in.xboxDpadLeftPress && in.xboxDpadLeftHold && !in.xboxDpadRightHold && !in.xbdpRstate);
    EXPECT_TRUE(in.xboxDpadDownPress && in.xboxDpadDownHold && !in.xboxDpadUpHold && !in.xbdpUstate);
    frames(1);
    EXPECT_FALSE(in.xboxDpadLeftPress);
    EXPECT_FALSE(in.xboxDpadDownPress);
    // Back to the centre re-arms both latches.
    axis("Xbox Dpad X", 0);
    axis("Xbox Dpad Y", 0);
    frames(1);
    EXPECT_FALSE(in.xboxDpadLeftHold || in.xboxDpadRightHold || in.xboxDpadLeftPress || in.xboxDpadRightPress);
    // With all latches clear, the same direction can press again; the next step proves it with a
    // second press to the left.
    EXPECT_FALSE(in.xbdpLstate || in.xbdpRstate || in.xbdpUstate || in.xbdpDstate);
    axis("Xbox Dpad X", -1);
    frames(1);
    EXPECT_TRUE(in.xboxDpadLeftPress);
}

TEST_F(InputControlTest, TriggersOrButtonsForFireAndZoom) {
    load_player();
    struct Case {
        float trigger;
        bool button, want;
    };
    // A trigger counts only above 0.1: exactly 0.1 does not fire, 0.11 does. The button works on
    // its own, and a trigger below the threshold does not cancel it.
    const Case cases[] = {{0, false, false}, {0.5f, false, true}, {0.1f, false, false}, {0.11f, false, true},
                          {0, true, true},   {0.05f, true, true}};
    for (const Case& c : cases) {
        axis("Xbox R Trigger", c.trigger);
        axis("Xbox L Trigger", c.trigger);
        TouchInput::feed_button("Fire", c.button);
        TouchInput::feed_button("Zoom", c.button);
        frames(1);
        EXPECT_EQ(input().fireHold, c.want) << c.trigger << " " << c.button;
        EXPECT_EQ(input().zoomHold, c.want) << c.trigger << " " << c.button;
    }
}

// How a field behaves over two frames held and two frames released. A hold is true in both held
// frames, a press only in the first, and a release only in the first frame after letting go.
enum class Kind { hold, press, release };
// One row of the mapping. The member pointer lets a single loop read any field, and a name appears
// in several rows when it feeds several fields, as "Use" does with a hold, a press and a release.
struct Control {
    const char* name;
    bool rb::PlayerInput::*field;
    Kind kind;
};

const Control k_controls[] = {
    {"Fire", &rb::PlayerInput::firePress, Kind::press},
    {"Zoom", &rb::PlayerInput::zoomPress, Kind::press},
    {"Reload", &rb::PlayerInput::reloadPress, Kind::press},
    {"Fire Mode", &rb::PlayerInput::fireModePress, Kind::press},
    {"Jump", &rb::PlayerInput::jumpHold, Kind::hold},
    {"Jump", &rb::PlayerInput::jumpPress, Kind::press},
    {"Crouch", &rb::PlayerInput::crouchHold, Kind::hold},
    {"Prone", &rb::PlayerInput::proneHold, Kind::hold},
    {"Sprint", &rb::PlayerInput::sprintHold, Kind::hold},
    {"Lean Left", &rb::PlayerInput::leanLeftHold, Kind::hold},
    {"Lean Right", &rb::PlayerInput::leanRightHold, Kind::hold},
    {"Use", &rb::PlayerInput::useHold, Kind::hold},
    {"Use", &rb::PlayerInput::usePress, Kind::press},
    {"Use", &rb::PlayerInput::usePressUp, Kind::release},
    {"Toggle Camera", &rb::PlayerInput::toggleCameraHold, Kind::hold},
    {"Toggle Camera", &rb::PlayerInput::toggleCameraDown, Kind::press},
    {"Throw Grenade", &rb::PlayerInput::grenadeHold, Kind::hold},
    {"Melee Attack", &rb::PlayerInput::meleePress, Kind::press},
    {"Toggle Flashlight", &rb::PlayerInput::flashlightPress, Kind::press},
    {"Holster Weapon", &rb::PlayerInput::holsterPress, Kind::press},
    {"Drop Weapon", &rb::PlayerInput::dropPress, Kind::press},
    {"Bullet Time", &rb::PlayerInput::bulletTimePress, Kind::press},
    {"Toggle Deadzone Aiming", &rb::PlayerInput::deadzonePress, Kind::press},
    {"Help", &rb::PlayerInput::helpPress, Kind::press},
    {"Main Menu", &rb::PlayerInput::menuPress, Kind::press},
    {"Pause", &rb::PlayerInput::pausePress, Kind::press},
    {"Select Next Weapon", &rb::PlayerInput::selectNextPress, Kind::press},
    {"Select Previous Weapon", &rb::PlayerInput::selectPrevPress, Kind::press},
    {"Select Next Grenade", &rb::PlayerInput::selectGrenPress, Kind::press},
    {"Select Weapon 1", &rb::PlayerInput::selectWeap1Press, Kind::press},
    {"Select Weapon 2", &rb::PlayerInput::selectWeap2Press, Kind::press},
    {"Select Weapon 3", &rb::PlayerInput::selectWeap3Press, Kind::press},
    {"Select Weapon 4", &rb::PlayerInput::selectWeap4Press, Kind::press},
    {"Select Weapon 5", &rb::PlayerInput::selectWeap5Press, Kind::press},
    {"Select Weapon 6", &rb::PlayerInput::selectWeap6Press, Kind::press},
    {"Select Weapon 7", &rb::PlayerInput::selectWeap7Press, Kind::press},
    {"Select Weapon 8", &rb::PlayerInput::selectWeap8Press, Kind::press},
    {"Select Weapon 9", &rb::PlayerInput::selectWeap9Press, Kind::press},
    {"Select Weapon 0", &rb::PlayerInput::selectWeap0Press, Kind::press},
};

// Each named control drives its field alone, as a hold, a first-frame press or a release.
// Guns stay put in the scene: the knife is the only weapon, so selections change nothing.
TEST_F(InputControlTest, EveryNamedControlFeedsItsField) {
    rb::Prefs::SetInt("weapon_numbers", 0);
    load_player();
    InputControl& in = input();
    for (const Control& c : k_controls) {
        // Starts each row without presses left over from the row before, so a true value in the
        // first sample belongs to this control.
        in.clear_presses();
        hold(c.name);
        frames(1);
        bool first = in.*c.field;
        frames(1);
        bool second = in.*c.field;
        release(c.name);
        frames(1);
        bool released = in.*c.field;
        // The fourth sample is there for releases: usePressUp must fall back to false one frame
        // after the button was let go.
        frames(1);
        bool after = in.*c.field;
        switch (c.kind) {
            case Kind::hold:
                EXPECT_TRUE(first && second && !released && !after) << c.name;
                break;
            case Kind::press:
                EXPECT_TRUE(first && !second && !released && !after) << c.name;
                break;
            case Kind::release:
                EXPECT_TRUE(!first && !second && released && !after) << c.name;
                break;
        }
    }
    // The never-written fields stay false whatever is held.
    for (const Control& c : k_controls) hold(c.name);
    frames(1);
    EXPECT_FALSE(in.moveHold || in.movePress || in.throwHold);
}

TEST_F(InputControlTest, TheRigFeedsEveryPolledName) {
    load_player();
    std::vector<const char*> names = {"Left", "Right", "Forward", "Back", "Joystick Move X", "Joystick Move Y",
                                      "Joystick Look X", "Joystick Look Y", "Mouse X", "Mouse Y",
                                      "Xbox R Trigger", "Xbox L Trigger", "Xbox Dpad X", "Xbox Dpad Y",
                                      "Mouse Scroll Wheel"};
    // Names with several rows are simply asked for more than once. Sharing the table means a
    // control added there is checked against the rig as well.
    for (const Control& c : k_controls) names.push_back(c.name);
    for (const char* n : names) EXPECT_TRUE(TouchInput::rig_has(n)) << n;
    axis("Mouse Scroll Wheel", -0.5f);
    frames(1);
    // The wheel value passes through unscaled and with its sign.
    EXPECT_EQ(input().mouseWheel, -0.5f);
}

// A "Flesh" box straight ahead of the camera, 10 m away, and the settings around it.
struct FireCase {
    // One setup for assisted fire. The target is 0.5 m deep and centred 10 m ahead, so its near
    // face is at 9.75 m: a range of 20 reaches it and a range of 9 falls short.
    const char* what;
    bool autofire;
    int range;
    const char* tag;
    const char* model;  // an active object by this name, or none
    bool restarting;
    bool fires;
};

// Builds scene text for load_player. The indentation matters, because these lines are appended as
// entries of a list. Only the tag and the model are taken from the case; the model is an empty
// object, since its name alone is what counts.
std::string target_stage(const FireCase& c) {
    std::string s = "  - name: Target\n"
                    "    tag: " + std::string(c.tag) + "\n"
                    "    position: [0, 1.68, 10]\n"
                    "    collider: {shape: box, size: [2, 2, 0.5], layer: 8}\n";
    if (c.model) s += "  - name: " + std::string(c.model) + "\n";
    return s;
}

TEST_F(InputControlTest, AssistedFireOnTheCrosshair) {
    const FireCase cases[] = {
        {"on, in range", true, 20, "Flesh", nullptr, false, true},
        {"switched off", false, 20, "Flesh", nullptr, false, false},
        {"out of range", true, 9, "Flesh", nullptr, false, false},
        {"not a hit zone", true, 20, "Untagged", nullptr, false, false},
        {"sniper rifle in hand", true, 20, "Flesh", "Sniper", false, false},
        {"knife in hand", true, 20, "Flesh", "Knife", false, false},
        {"pistol in hand", true, 20, "Flesh", "M1911", false, false},
        {"while restarting", true, 20, "Flesh", nullptr, true, true},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.what);
        load_player(target_stage(c));
        InputControl& in = input();
        // The range is set on the component, and the update copies it into the static
        // PlayerPref::Range_AutoFire, which is checked below.
        in.range = c.range;
        // Restarting holds the ordinary controls still but does not stop assisted fire, so that
        // case still expects a shot.
        player().restarting = c.restarting;
        PlayerPref::AutoFire = c.autofire;
        frames(1);
        EXPECT_EQ(PlayerPref::Range_AutoFire, c.range);
        // autoofffor is true when an active object carries one of these model names, and it blocks
        // the shot even with a valid target in range.
        EXPECT_EQ(in.autoofffor, c.model != nullptr);
        EXPECT_EQ(in.fireHold, c.fires);
        EXPECT_EQ(in.firePress, c.fires);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(InputControlTest, AssistedFireShootsTheGunInHand) {
    // Only the tag and the model of this case have any effect here; the range stays as the loaded
    // player has it, and the switch is set by hand below.
    load_player(target_stage({"", true, 20, "Flesh", nullptr, false, true}));
    const int32_t before = weapon("M4Rifle").magazine;
    PlayerPref::AutoFire = true;
    // Goes past the input fields: the fire they report has to reach the weapon and take rounds
    // from its magazine.
    frames(3);
    EXPECT_LT(weapon("M4Rifle").magazine, before);
}

// While the player restarts (or has no player component) the controls hold still: last
// frame's values stay, fire is let go.
TEST_F(InputControlTest, FrozenInputKeepsTheLastFrame) {
    load_player();
    InputControl& in = input();
    hold("Jump");
    hold("Fire");
    hold("Forward");
    axis("Joystick Look X", 1);
    frames(1);
    // The frozen values only mean something if these were true beforehand.
    ASSERT_TRUE(in.jumpHold && in.jumpPress && in.fireHold);
    player().restarting = true;
    // These changes arrive while the input is frozen, so none of them may show in the fields.
    release("Jump");
    release("Forward");
    axis("Joystick Look X", 0);
    frames(2);
    // Jump was released two frames ago, yet hold and press both stay true. Code that reacts to
    // presses therefore sees the same press again in each frozen frame.
    EXPECT_TRUE(in.jumpHold);
    EXPECT_TRUE(in.jumpPress);  // presses too
    EXPECT_EQ(in.moveY, 1);
    EXPECT_NEAR(in.lookX, 1, 1e-4);
    // Fire is still held down at this point, so false here comes from the freeze and not from a
    // release.
    EXPECT_FALSE(in.fireHold);
}

TEST_F(InputControlTest, NoPlayerComponentFreezesInput) {
    // Adds a second InputControl on an object with a camera but no player. Both read the same
    // static input, so any difference between them comes from the missing player component.
    load_player("  - name: Loose\n"
                "    components:\n"
                "      - {class: Camera}\n"
                "      - {class: InputControl, mainCamera: /Loose, range: 5}\n");
    InputControl& loose = at("/Loose").require_component<InputControl>();
    hold("Jump");
    hold("Fire");
    frames(1);
    EXPECT_FALSE(loose.PlayerComponent);
    EXPECT_FALSE(loose.jumpHold);
    EXPECT_FALSE(loose.fireHold);
    EXPECT_TRUE(input().jumpHold);  // the player's own is live
}

TEST_F(InputControlTest, PickupRequestBecomesOneSelectPress) {
    load_player();
    InputControl& in = input();
    weapon("AK47Rifle").owned = true;
    weapon("SniperRifle").owned = true;
    // Two requests in one frame, for slots 3 and 5. Both guns are owned, so the slot that ends up
    // in hand is decided by order and not by what the player has.
    in.forgunchange3 = true;
    in.forgunchange5 = true;
    frames(1);
    EXPECT_TRUE(in.selectWeap3Press);
    EXPECT_TRUE(in.selectWeap5Press);
    // A request is cleared as it becomes a press. If it stayed set, the weapon would be selected
    // again in every frame.
    EXPECT_FALSE(in.forgunchange3 || in.forgunchange5);
    EXPECT_FALSE(in.selectWeap2Press || in.selectWeap4Press || in.selectWeap6Press);
    frames(1);
    EXPECT_FALSE(in.selectWeap3Press || in.selectWeap5Press);
    // Gives the inventory time to finish the switch.
    seconds(1);
    EXPECT_EQ(inventory().current_slot, 3);  // the inventory takes the lowest slot pressed
}

TEST_F(InputControlTest, PickupRequestWinsOverTheControls) {
    load_player();
    InputControl& in = input();
    weapon("AK47Rifle").owned = true;
    in.forgunchange3 = true;
    hold("Select Weapon 1");
    frames(1);
    // "Select Weapon 3" is not held, so polling alone would leave this false: the request has to
    // be applied after the buttons are read. It only adds its own press, and the one from the held
    // button stays.
    EXPECT_TRUE(in.selectWeap3Press);
    EXPECT_TRUE(in.selectWeap1Press);
    release("Select Weapon 1");
    frames(1);
    EXPECT_FALSE(in.selectWeap3Press);
}

// An empty camera stops every update at the ray, in the log each frame, so the switch
// requests wait.
TEST_F(InputControlTest, EmptyCameraIsAContentErrorEveryFrame) {
    load_player();
    InputControl& in = input();
    in.mainCamera = {};
    in.forgunchange2 = true;
    hold("Jump");
    frames(2);
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_TRUE(in.jumpHold);  // the steps before the ray still ran
    // Requests are handled after the ray, so this one is neither lost nor turned into a press
    // while the camera is empty.
    EXPECT_TRUE(in.forgunchange2);
    EXPECT_FALSE(in.selectWeap2Press);
}

}  // namespace
}  // namespace game::test
