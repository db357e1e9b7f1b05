// The on-screen controls as the window drives them: pointers in window pixels at 1280x720,
// the rig's names read back through the touch kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/desktop/TouchControls.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb::desktop {
namespace {

// Centres in window pixels: stick (200, 520) radius 100, Fire (1130, 570) radius 50,
// key Z (1180, 100) radius 40; the swipe area is the right half, under Fire and Z.
const char* k_rig = R"(format: 1
axes:
  Move X: {analog: [pad:leftx], dead: 0}
  Move Y: {analog: [pad:lefty], dead: 0}
  Look X: {analog: [mouse:x], dead: 0}
  Look Y: {analog: [mouse:y], dead: 0}
buttons:
  Fire: []
touch:
  - {stick: [Move X, Move Y], anchor: [0, 0], position: [200, 200], size: [200, 200]}
  - {swipe: [Look X, Look Y], anchor: [1, 0.5], position: [-320, 0], size: [640, 720]}
  - {button: Fire, label: FIRE, anchor: [1, 0], position: [-150, 150], size: [100, 100]}
  - {key: Z, anchor: [1, 1], position: [-100, -100], size: [80, 80]}
)";

class DesktopTouch : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_echo(false);
        TouchInput::reset();
        Time::reset();
        rig = std::filesystem::temp_directory_path() / ("rb_touch_rig_" + std::to_string(::getpid()) + ".yaml");
        std::ofstream(rig) << k_rig;
        ASSERT_TRUE(TouchInput::load_rig(rig.string()));
        controls.set_enabled(true);
        controls.set_shown(true);
    }
    void TearDown() override {
        TouchInput::reset();
        std::filesystem::remove(rig);
    }
    void next_frame() {
        controls.feed();
        Time::advance(1.0 / 60);
        TouchInput::begin_frame();
    }
    std::filesystem::path rig;
    CanvasFit fit = CanvasFit::for_window(1280, 720);
    TouchControls controls;
};

TEST_F(DesktopTouch, ButtonsAndKeysAreHeldWhileTouched) {
    EXPECT_TRUE(controls.pointer_down(TouchControls::k_mouse, 1130, 570, fit));
    EXPECT_TRUE(controls.pointer_down(3, 1180, 100, fit));  // a second finger on the key
    next_frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_TRUE(TouchInput::get_button_down("Fire"));
    EXPECT_TRUE(TouchInput::get_key("Z"));
    next_frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_FALSE(TouchInput::get_button_down("Fire"));
    controls.pointer_up(TouchControls::k_mouse);
    next_frame();
    EXPECT_FALSE(TouchInput::get_button("Fire"));
    EXPECT_TRUE(TouchInput::get_button_up("Fire"));
    EXPECT_TRUE(TouchInput::get_key("Z"));
    controls.pointer_up(3);
    next_frame();
    EXPECT_FALSE(TouchInput::get_key("Z"));
    // Outside every control: nothing is taken.
    EXPECT_FALSE(controls.pointer_down(4, 400, 360, fit));
}

TEST_F(DesktopTouch, StickReadsItsOffsetWithinTheUnitCircle) {
    ASSERT_TRUE(controls.pointer_down(5, 200, 520, fit));
    controls.pointer_move(5, 300, 520, fit);  // one radius to the right
    next_frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move X"), 1);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move Y"), 0);
    controls.pointer_move(5, 200, 320, fit);  // two radii up (window y grows down)
    next_frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move X"), 0);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move Y"), 1);
    controls.pointer_move(5, 150, 570, fit);
    next_frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move X"), -0.5f);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move Y"), -0.5f);
    controls.pointer_up(5);
    next_frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move X"), 0);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move Y"), 0);
}

TEST_F(DesktopTouch, SwipeGivesThisFramesMotionAndButtonsLieOverIt) {
    ASSERT_TRUE(controls.pointer_down(6, 900, 360, fit));
    controls.pointer_move(6, 920, 350, fit);
    controls.pointer_move(6, 930, 340, fit);  // motions within a frame add up
    next_frame();
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Look X"), 3.0f);
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Look Y"), 2.0f);
    next_frame();  // held still
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Look X"), 0);
    controls.pointer_up(6);

    // A finger on Fire presses Fire, not the look area beneath it.
    ASSERT_TRUE(controls.pointer_down(7, 1130, 570, fit));
    controls.pointer_move(7, 1150, 570, fit);
    next_frame();
    EXPECT_TRUE(TouchInput::get_button("Fire"));
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Look X"), 0);
}

TEST_F(DesktopTouch, HidingTheControlsLetsEverythingGo) {
    ASSERT_TRUE(controls.pointer_down(5, 200, 520, fit));
    controls.pointer_move(5, 300, 520, fit);
    ASSERT_TRUE(controls.pointer_down(7, 1130, 570, fit));
    next_frame();
    ASSERT_TRUE(TouchInput::get_button("Fire"));
    controls.set_shown(false);  // the game left play (a menu, the pause screen)
    next_frame();
    EXPECT_FALSE(TouchInput::get_button("Fire"));
    EXPECT_FLOAT_EQ(TouchInput::get_axis_raw("Move X"), 0);
    EXPECT_FALSE(controls.pointer_down(8, 1130, 570, fit));
    // Shown only with --touch (or a touch screen seen).
    controls.set_enabled(false);
    controls.set_shown(true);
    EXPECT_FALSE(controls.shown());
}

}  // namespace
}  // namespace rb::desktop
