// The staging components: the intro cameras, the camera shake and its resets, the delayed
// switch-off, the blinking light, the objective caption, the pickup panel's close button
// and the contact that switches a second trigger on.
#include "engine/core/Event.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Widgets.h"
#include "game/data/Keys.h"
#include "game/missions/AutoText.h"
#include "game/missions/RadioTowerScr.h"
#include "game/missions/close_menu.h"
#include "game/missions/shakecamera.h"
#include "tests/game/missions/MissionFixture.h"

namespace game::test {
namespace {

class Staging : public MissionTest {
protected:
    // Reads the object's own switch, so a parent that is off doesn't change the answer.
    static bool on(const std::string& path) { return at(path).active_self(); }
};

// ---------------------------------------------------------------------------------------
// Intro cameras

const char* k_flycamera_scene = R"(objects:
  - name: Intro
    components:
      - {class: flycamera, camera1: /Cam1, camera2: /Cam2, camera3: /Cam3, convasbutton: /Buttons,
         Crosshair: /Crosshair, extraobj: /Extra, delay: 2, delay2: 3, delay3: 4}
  - name: Cam1
  - {name: Cam2, active: false}
  - {name: Cam3, active: false}
  - name: Buttons
  - name: Crosshair
  - {name: Extra, active: false}
)";

// The waits add up from the first frame: after it come 120, 180 and 240 more, so the shots change
// on frames 121, 301 and 541. Each change is checked from both sides, with the old shot still on
// one frame earlier.
TEST_F(Staging, FlycameraShotsAtTwoFiveAndNineSeconds) {
    load_text(k_flycamera_scene);
    frames(1);  // the sequence starts before this first frame
    EXPECT_FALSE(on("/Buttons"));
    EXPECT_FALSE(on("/Crosshair"));
    EXPECT_TRUE(on("/Cam1"));
    frames(2 * 60 - 1);
    EXPECT_TRUE(on("/Cam1"));
    frames(1);
    EXPECT_FALSE(on("/Cam1"));
    EXPECT_TRUE(on("/Cam2"));
    frames(3 * 60 - 1);
    EXPECT_TRUE(on("/Cam2"));
    frames(1);
    EXPECT_FALSE(on("/Cam2"));
    EXPECT_TRUE(on("/Cam3"));
    // The controls stay hidden through all three shots and come back only with the last change.
    EXPECT_FALSE(on("/Buttons"));
    frames(4 * 60 - 1);
    EXPECT_TRUE(on("/Cam3"));
    EXPECT_FALSE(on("/Extra"));
    frames(1);
    EXPECT_FALSE(on("/Cam3"));
    EXPECT_TRUE(on("/Extra"));
    EXPECT_TRUE(on("/Buttons"));
    EXPECT_TRUE(on("/Crosshair"));
    EXPECT_TRUE(errors().empty()) << first_error();
}

// Frame 180 falls in the second shot, which began on frame 121. Switching the object off ends the
// sequence, and switching it on again neither resumes nor restarts it: 600 more frames would have
// covered the remaining waits, yet the scene stays as it was left.
TEST_F(Staging, FlycameraStoppedHalfwayLeavesTheControlsHidden) {
    load_text(k_flycamera_scene);
    frames(3 * 60);
    at("/Intro").set_active(false);
    at("/Intro").set_active(true);
    frames(10 * 60);
    EXPECT_TRUE(on("/Cam2"));
    EXPECT_FALSE(on("/Cam3"));
    EXPECT_FALSE(on("/Buttons"));
    EXPECT_FALSE(on("/Crosshair"));
}

// With waits of 1 and 2 seconds the second shot comes on frame 61 and the end on frame 181. Obj
// starts off, comes on with the second shot and outlives the sequence, while Obj2 starts on and
// goes off at the end.
TEST_F(Staging, Flycamera2ShowsTheSecondShotAndLeavesObjOn) {
    load_text(R"(objects:
  - name: Intro
    components:
      - {class: flycamera2, camera1: /Cam1, camera2: /Cam2, obj: /Obj, obj2: /Obj2, convasbutton: /Buttons,
         Crosshair: /Crosshair, delay1: 1, delay2: 2}
  - name: Cam1
  - {name: Cam2, active: false}
  - {name: Obj, active: false}
  - name: Obj2
  - name: Buttons
  - name: Crosshair
)");
    frames(1);
    EXPECT_FALSE(on("/Buttons"));
    EXPECT_FALSE(on("/Crosshair"));
    frames(60 - 1);
    EXPECT_FALSE(on("/Cam2"));
    frames(1);
    EXPECT_TRUE(on("/Cam2"));
    EXPECT_TRUE(on("/Obj"));
    EXPECT_TRUE(on("/Cam1")) << "the first shot stays on under the second until the end";
    frames(2 * 60 - 1);
    EXPECT_TRUE(on("/Obj2"));
    frames(1);
    EXPECT_FALSE(on("/Cam1"));
    EXPECT_FALSE(on("/Cam2"));
    EXPECT_FALSE(on("/Obj2"));
    EXPECT_TRUE(on("/Obj"));
    EXPECT_TRUE(on("/Buttons"));
    EXPECT_TRUE(on("/Crosshair"));
}

// camera2 is left unset. By frame 61 the sequence has switched the first camera off and then met
// the empty reference, so Cam1 is dark and the buttons stay hidden. The whole error list is
// compared, which also shows that nothing further was logged after the stop.
TEST_F(Staging, AnEmptyCameraStopsTheSequenceWithALogLine) {
    load_text(R"(objects:
  - name: Intro
    components:
      - {class: flycamera, camera1: /Cam1, convasbutton: /Buttons, Crosshair: /Crosshair, delay: 1}
  - name: Cam1
  - name: Buttons
  - name: Crosshair
)");
    frames(61);
    EXPECT_FALSE(on("/Cam1"));
    EXPECT_FALSE(on("/Buttons"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"flycamera on /Intro (sequence): empty object reference"}));
}

// ---------------------------------------------------------------------------------------
// Camera shake

class Shake : public Staging {
protected:
    // The base set-up has to run first, since the scene is loaded into what it prepares. The
    // camera rests away from the origin so that going back to its start can't be confused with
    // going to zero, and the one frame lets the component start before a test asks for a shake.
    void SetUp() override {
        Staging::SetUp();
        load_text(R"(objects:
  - name: Rig
    children:
      - name: Cam
        position: [1, 2, 3]
        components: [{class: shakecamera}]
)");
        frames(1);
    }
    static shakecamera& shake() { return at("/Rig/Cam").require_component<shakecamera>(); }
    static rb::Vec3 position() { return at("/Rig/Cam").transform().local_position(); }
    // Must match the position written in the scene text above.
    static constexpr rb::Vec3 k_rest{1, 2, 3};
};

TEST_F(Shake, OffsetsStayAroundTheStartAndTheCameraGoesBack) {
    shake().shakecamerafor = true;
    int moved = 0;
    rb::Vec3 last = position();
    for (int f = 0; f < 30; ++f) {
        frames(1);
        EXPECT_LE(rb::distance(position(), k_rest), 0.5f + 1e-5f) << "frame " << f;
        moved += rb::distance(position(), last) > 1e-6f;
        last = position();
    }
    // One of the 30 frames may leave the camera in place without failing the test.
    EXPECT_GE(moved, 29) << "a new offset every frame";
    EXPECT_NEAR(shake().shakeDuration, 0.0f, 1e-4f);
    // Taking off 1/60 thirty times may leave a tiny rest instead of zero, which costs one more
    // shaking frame; the second frame then puts the camera back. The duration must by then be
    // exactly 0.
    frames(2);  // the run-down is over: back where it began
    EXPECT_EQ(position(), k_rest);
    EXPECT_EQ(shake().shakeDuration, 0.0f);
    // The run-down ends the movement but not the request, which waits for its reset; only 32
    // frames have passed.
    EXPECT_TRUE(shake().shakecamerafor);
}

// The wait of 1.1 s is 66 frames and starts on the first shaking frame, so the flag still holds
// after frame 66 and falls on frame 67. The reset also fills the duration up to 0.5 again, ready
// for the next request.
TEST_F(Shake, TheFirstResetClearsTheRequestAfterOnePointOneSeconds) {
    shake().shakecamerafor = true;
    frames(66);  // the reset started on the first shaking frame is due 66 frames after it
    EXPECT_TRUE(shake().shakecamerafor);
    frames(1);
    EXPECT_FALSE(shake().shakecamerafor);
    EXPECT_EQ(shake().shakeDuration, 0.5f);
    EXPECT_EQ(position(), k_rest);

    // The resets of the later frames of that request are still pending: a new request
    // shakes one frame and is cleared by the next of them, the camera put back.
    shake().shakecamerafor = true;
    // This is frame 68, on which the reset started by the second shaking frame falls due.
    frames(1);
    EXPECT_FALSE(shake().shakecamerafor);
    EXPECT_EQ(position(), k_rest);
    EXPECT_EQ(shake().shakeDuration, 0.5f);

    // Once the last of them has run, a request holds again.
    frames(70);
    shake().shakecamerafor = true;
    frames(1);
    EXPECT_TRUE(shake().shakecamerafor);
    EXPECT_NE(position(), k_rest);
}

// The offset doesn't depend on elapsed time, while the duration and the reset both do. At scale 0
// the camera thus gets a new offset each frame with its duration frozen.
TEST_F(Shake, AtTimeScaleZeroItKeepsShakingAndNothingRunsDown) {
    shake().shakecamerafor = true;
    frames(10);
    const float left = shake().shakeDuration;
    rb::Time::set_time_scale(0);
    rb::Vec3 last = position();
    // 200 frames are well beyond the 66 of the reset, so a wait in real time would have cleared
    // the flag here.
    for (int f = 0; f < 200; ++f) {
        frames(1);
        EXPECT_LE(rb::distance(position(), k_rest), 0.5f + 1e-5f);
        EXPECT_NE(position(), last);
        last = position();
    }
    EXPECT_EQ(shake().shakeDuration, left);
    EXPECT_TRUE(shake().shakecamerafor) << "the reset waits in game time";
    rb::Time::set_time_scale(1);
    // With the 10 frames from before the pause this makes 70 in game time, past the reset due on
    // frame 67.
    frames(60);
    EXPECT_FALSE(shake().shakecamerafor);
    EXPECT_EQ(position(), k_rest);
}

// The scene sets no camTransform, so the component must have filled in its own object's.
TEST_F(Shake, AnEmptyTransformShakesItsOwnObject) {
    EXPECT_EQ(shake().camTransform.object(), &at("/Rig/Cam"));
}

// ---------------------------------------------------------------------------------------
// Delayed switch-off and the blinking light

TEST_F(Staging, RemoveinTimeSwitchesItsTargetOffAfterThreeSeconds) {
    load_text(R"(objects:
  - name: Timer
    components: [{class: removeinTime, RemoveTargit: /Target}]
  - name: Target
)");
    frames(1);
    // Ten seconds' worth of frames at scale 0 must not count towards the three. Only the 180
    // frames run afterwards do, and the target goes off on the last of them.
    rb::Time::set_time_scale(0);
    frames(600);
    rb::Time::set_time_scale(1);
    frames(3 * 60 - 1);
    EXPECT_TRUE(on("/Target"));
    frames(1);
    EXPECT_FALSE(on("/Target"));
}

class Blink : public Staging {
protected:
    // The light starts at 7, which is neither of the two settings, so the value seen after the
    // first frame must come from RadioTowerScr. The intensities used are exact in binary and
    // survive std::to_string, which lets the tests compare with EXPECT_EQ.
    void load_tower(float on_intensity, float off_intensity) {
        load_text("objects:\n"
                  "  - name: Tower\n"
                  "    components:\n"
                  "      - {class: Light, type: point, intensity: 7}\n"
                  "      - {class: RadioTowerScr, BlinkSpeed: 0.5, LightOnIntensity: " +
                  std::to_string(on_intensity) + ", LightOffIntensity: " + std::to_string(off_intensity) + "}\n");
    }
    static rb::Light& light() { return at("/Tower").require_component<rb::Light>(); }
    static RadioTowerScr& tower() { return at("/Tower").require_component<RadioTowerScr>(); }
};

// Half a second is 30 frames, but summed float steps may reach it a frame late. The light is
// therefore checked at frame 29, still on, and at 32, surely off; by 63 it has changed back.
// SecondsPassed below 0.05 shows that the clock restarted at the change.
TEST_F(Blink, AlternatesEveryBlinkSpeedSeconds) {
    load_tower(2, 0.25f);
    frames(1);
    EXPECT_EQ(light().intensity, 2.0f);
    frames(28);
    EXPECT_EQ(light().intensity, 2.0f);
    frames(3);
    EXPECT_EQ(light().intensity, 0.25f);
    EXPECT_LT(tower().SecondsPassed, 0.05f);
    frames(31);
    EXPECT_EQ(light().intensity, 2.0f);
}

// The light can't show a change when both settings are equal, so the clock is watched instead: its
// highest value may pass 0.5 by one frame at most, where three seconds without a reset would bring
// it to 3.
TEST_F(Blink, EqualIntensitiesHoldTheLightAndStillResetTheClock) {
    load_tower(1.5f, 1.5f);
    float highest = 0;
    for (int f = 0; f < 3 * 60; ++f) {
        frames(1);
        EXPECT_EQ(light().intensity, 1.5f);
        highest = std::max(highest, tower().SecondsPassed);
    }
    EXPECT_LT(highest, 0.5f + 1.0f / 60 + 1e-4f) << "SecondsPassed goes back to 0 every BlinkSpeed";
}

// 0.7 equals neither setting, so the light is left alone and the clock is no longer set back: 1 +
// 300 frames add up to 5 s and one frame.
TEST_F(Blink, AForeignIntensityStopsTheBlinking) {
    load_tower(2, 0);
    frames(1);
    light().intensity = 0.7f;
    frames(5 * 60);
    EXPECT_EQ(light().intensity, 0.7f);
    EXPECT_NEAR(tower().SecondsPassed, 5.0f + 1.0f / 60, 1e-3f);
}

// ---------------------------------------------------------------------------------------
// Objective caption

struct CaptionCase {
    // 0 leaves the stored level unset, which tests the caption on a fresh store.
    int level;
    const char* text;  // null: the scene's own text stays
};

class Caption : public Staging, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(Caption, WritesTheLevelsText) {
    const CaptionCase& c = GetParam();
    // Stored before the scene is loaded, so that the value is there when AutoText first runs.
    if (c.level != 0) rb::Prefs::SetInt(keys::Selected_Level, c.level);
    load_text(R"(objects:
  - name: Caption
    components:
      - {class: Text, text: "as the scene has it"}
      - {class: AutoText, objectiveText: /Caption}
)");
    frames(1);
    EXPECT_EQ(at("/Caption").require_component<rb::Text>().text, c.text ? c.text : "as the scene has it");
}

// Levels 7 and 10 share one text, while 15, 21 and an unset level keep the scene's own. The
// strings are compared exactly, including their spelling and the spaces around the line break.
INSTANTIATE_TEST_SUITE_P(
    Levels, Caption,
    ::testing::Values(CaptionCase{0, nullptr}, CaptionCase{1, "Commandor you have to kill 10 enemies."},
                      CaptionCase{7, "commandor this is difficult mission \n Go and kill all terrorists."},
                      CaptionCase{10, "commandor this is difficult mission \n Go and kill all terrorists."},
                      CaptionCase{11, "Clear the base camp from all terroists"},
                      CaptionCase{14, "Mission Impossible \n Commandor you have to do it."},
                      CaptionCase{15, nullptr}, CaptionCase{21, nullptr}),
    [](const auto& info) { return "level" + std::to_string(info.param.level); });

// ---------------------------------------------------------------------------------------
// The pickup panel's close button

TEST_F(Staging, CloseButtonPutsBackTheItemsSeenAtTheStart) {
    load_fixture();
    // Item1 and Item2 were active "items" before the first frame; Item3 was inactive and
    // Item4 is tagged only now, so neither of those comes back.
    rb::GameObject& item4 = at("/Items/Item4");
    item4.set_tag("items");
    // All are switched off by hand, so any that is on after the click was put back by the button.
    for (const char* p : {"/Items/Item1", "/Items/Item2", "/Items/Item4"}) at(p).set_active(false);
    // Item2 was among the items seen at the start but is gone by the click; the button has to pass
    // over it without logging an error.
    scene().destroy(at("/Items/Item2"));
    frames(1);
    // Switched on so that the click has something to switch off.
    at("/HUD/UIconvas/pickupM4Rifle").set_active(true);

    ASSERT_TRUE(at("/HUD/UIconvas/PickupPanel/Close").require_component<rb::Button>().click());
    EXPECT_TRUE(on("/Items/Item1"));
    EXPECT_FALSE(on("/Items/Item3"));
    EXPECT_FALSE(on("/Items/Item4"));
    EXPECT_FALSE(on("/HUD/UIconvas/PickupPanel"));
    EXPECT_FALSE(on("/HUD/UIconvas/pickupM4Rifle"));
    // load_fixture() cleared the list, so the one click must account for the only sound.
    EXPECT_EQ(rb::Sound::played(), (std::vector<std::string>{"Button"}));
    EXPECT_TRUE(errors().empty()) << first_error();
}

// ---------------------------------------------------------------------------------------
// Edge climb

TEST_F(Staging, AnyColliderEnteringSwitchesTheSecondTriggerOn) {
    load_fixture();
    rb::GameObject& top = at("/EdgeClimbTop");
    // Switched off first, so that finding it enabled later can only be the work of the contact.
    rb::Physics::set_collider_enabled(top, false);
    rb::GameObject& stone = scene().create_object("Stone");  // untagged, not the player
    rb::ColliderData c;
    c.shape = rb::ColliderShape::sphere;
    c.radius = 0.2f;
    stone.collider = c;
    // Places the sphere one metre above the position of /EdgeClimb, and the physics step then
    // reports the contact.
    stone.transform().set_position(at("/EdgeClimb").transform().position() + rb::Vec3{0, 1, 0});
    rb::Physics::step_now();
    EXPECT_TRUE(rb::Physics::collider_enabled(top));
    // Fifty metres up the stone has left the trigger, so this step also covers the exit.
    stone.transform().set_position({0, 50, 0});
    rb::Physics::step_now();
    EXPECT_TRUE(rb::Physics::collider_enabled(top)) << "nothing switches it off again";
    EXPECT_TRUE(errors().empty()) << first_error();
}

}  // namespace
}  // namespace game::test
