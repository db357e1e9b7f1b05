// The shipped scenery on the real program: the harbour's boats float and answer the keys, and
// the showcase scene's selector, gear, orbit and cinematic work on its own objects.
#include "engine/physics/Physics.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Gui.h"
#include "game/scenery/AircraftDemo/CameraController.h"
#include "game/scenery/AircraftDemo/TrackController.h"
#include "game/scenery/BoatController.h"
#include "kits/water/Ocean.h"
#include "kits/water/PropellerBoat.h"
#include "tests/game/frontend/GameFixture.h"

namespace game::test {
namespace {

class SceneryContentTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The engine is given a plain pointer to a member of this fixture, so TearDown() takes it
        // back before the fixture and its gui are destroyed.
        rb::Engine::get().set_gui(&gui);
    }
    void TearDown() override {
        rb::Engine::get().set_gui(nullptr);
        GameTest::TearDown();
    }
    void press(const std::string& button) {
        // The frame after the press gives the scene a chance to react before the caller looks at
        // the result.
        gui.press(button);
        frames(1);
    }
    // Height of the origin above the water under it, and how far the up axis leans, degrees.
    static float freeboard(const rb::GameObject& o) {
        // Measured against the water at the boat's own position, so a boat that rises and falls
        // with the swell keeps a nearly constant value.
        rb::Vec3 p = o.transform().position();
        return p.y - rb::Ocean::wave_height(p);
    }
    static float lean(const rb::GameObject& o) {
        // Rounding can make the dot product of two unit vectors slightly larger than 1, for which
        // acos returns NaN; the minimum keeps an upright boat at 0 degrees.
        return std::acos(std::min(1.0f, rb::dot(o.transform().up(), rb::Vec3{0, 1, 0}))) * rb::k_rad2deg;
    }
    rb::RecordingGui gui;
};

TEST_F(SceneryContentTest, HarbourBoatsRideTheSwellAndBoat1AnswersTheKeys) {
    load("Harbour");
    frames(1);
    rb::GameObject& blocker = at("/WaterStretch/Pier Blocker");
    EXPECT_FALSE(blocker.mesh.has_value()) << "the placeholder's mesh is gone";
    EXPECT_TRUE(rb::Physics::collider_enabled(blocker)) << "its collider stays";

    rb::GameObject& boat1 = at("/WaterStretch/Boat1");
    rb::GameObject& boat2 = at("/WaterStretch/Boat2");
    const rb::Vec3 moored2 = boat2.transform().position();
    float worst_lean = 0;
    for (int i = 0; i < 30; ++i) {
        seconds(1);
        // The lean is sampled once a second and the worst of both boats is kept, so a strong roll
        // at any sample fails the test even if the boats are level at the end.
        worst_lean = std::max({worst_lean, lean(boat1), lean(boat2)});
    }
    for (rb::GameObject* b : {&boat1, &boat2}) {
        SCOPED_TRACE(b->name());
        EXPECT_GT(freeboard(*b), -0.25f);
        EXPECT_LT(freeboard(*b), 0.3f);
    }
    EXPECT_LT(worst_lean, 15.0f) << "they roll with the swell, upright";
    EXPECT_LT(rb::distance(boat2.transform().position(), moored2), 3.0f) << "left alone, Boat2 drifts little";

    const rb::Vec3 start = boat1.transform().position();
    // The heading is taken before the drive. Projecting the travel on it counts only progress
    // ahead, so sideways drift or bobbing cannot pass for driving.
    const rb::Vec3 ahead = boat1.transform().forward();
    rb::TouchInput::feed_key("Z", true);
    seconds(8);
    rb::TouchInput::feed_key("Z", false);
    EXPECT_GT(rb::dot(boat1.transform().position() - start, ahead), 3.0f) << "Z drives it forward";
    EXPECT_LT(lean(boat1), 15.0f);

    // The controller sits on an object of its own, Helm, while the engine is a component of the
    // boat.
    auto& helm = scene().require("Helm").require_component<BoatController>();
    auto& engine = boat1.require_component<rb::PropellerBoat>();
    // The engine must have run down completely, because S only brakes while it still turns and
    // would not change the direction.
    seconds(6);
    ASSERT_EQ(engine.engine_speed(), 0.0f);
    rb::TouchInput::feed_key("S", true);
    frames(1);
    rb::TouchInput::feed_key("S", false);
    EXPECT_FALSE(helm.forward) << "S at standstill selects astern";
    EXPECT_FALSE(any_error());
}

TEST_F(SceneryContentTest, TheShowcaseSelectsLowersTheGearOrbitsAndPlaysItsCinematic) {
    load("BigScene");
    frames(2);
    rb::GameObject& falcon = at("/Display Stand/Falcon");
    rb::GameObject& heron = at("/Display Stand/Heron");
    rb::GameObject& kestrel = at("/Display Stand/Kestrel");
    EXPECT_TRUE(falcon.active_self());
    EXPECT_FALSE(heron.active_self());
    EXPECT_FALSE(kestrel.active_self());

    // The gear swings down over 1.5 s and stays there.
    rb::GameObject& wheel = at("/Display Stand/Falcon/Left Gear/Wheel");
    const float up_y = wheel.transform().position().y;
    press("Landing Gear");
    // Longer than the swing of 1.5 s, so the blend must have reached exactly 1 and stayed there.
    seconds(2);
    EXPECT_TRUE(falcon.require_component<rb::Animator>().get_bool("Landing Gear"));
    EXPECT_LT(wheel.transform().position().y, up_y - 0.5f);
    EXPECT_EQ(at("/Display Stand/Falcon/Left Gear").require_component<rb::AnimatorPose>().blend(), 1.0f);

    press("Heron");
    EXPECT_TRUE(heron.active_self());
    EXPECT_FALSE(falcon.active_self());

    // Orbit spins the free camera's pivot; moving stops it.
    rb::GameObject& pivot = at("/Camera Pivot");
    press("Orbit");
    // Taken after the press, so the 10 degrees must come from the second of orbiting that follows.
    const rb::Quat before = pivot.transform().rotation();
    seconds(1);
    EXPECT_GT(rb::angle_between(pivot.transform().rotation(), before), 10.0f);
    // Any movement input should end the orbit. The axis is set back to 0 before the rotation is
    // stored, so the comparison one second later sees neither orbit nor input.
    rb::TouchInput::feed_axis("Vertical", 1);
    frames(2);
    rb::TouchInput::feed_axis("Vertical", 0);
    EXPECT_FALSE(scene().require("Main Camera").require_component<AircraftDemo::CameraController>().orbiting);
    const rb::Quat stopped = pivot.transform().rotation();
    seconds(1);
    EXPECT_EQ(pivot.transform().rotation(), stopped);

    press("Start Cinematic");
    rb::GameObject& cine = at("/Cinematic Rig/Cinematic Camera");
    EXPECT_EQ(rb::Camera::current(scene()), &cine.require_component<rb::Camera>()) << "seen through the cinematic camera";
    // Heron was selected before the start, so seeing Falcon shows that the cinematic chooses the
    // aircraft itself.
    EXPECT_TRUE(falcon.active_self());
    // The second term ends the wait one second after the gear cue at 17 s in the second aircraft's
    // turn.
    seconds(28.75 + 18);
    EXPECT_TRUE(heron.active_self()) << "the second aircraft's turn";
    EXPECT_TRUE(heron.require_component<rb::Animator>().get_bool("Landing Gear")) << "its gear cue came at 17 s";
    // Escape breaks off the cinematic: the lock is released, the view goes back to the main
    // camera, and the selection made before the start applies again.
    rb::TouchInput::feed_key("Escape", true);
    frames(1);
    rb::TouchInput::feed_key("Escape", false);
    EXPECT_FALSE(scene().require("Showcase").require_component<AircraftDemo::TrackController>().locked);
    EXPECT_EQ(rb::Camera::current(scene()), &at("/Camera Pivot/Main Camera").require_component<rb::Camera>());
    EXPECT_TRUE(heron.active_self()) << "the selector's choice again";
    EXPECT_FALSE(falcon.active_self());
    EXPECT_FALSE(kestrel.active_self());
    EXPECT_FALSE(any_error());
}

}  // namespace
}  // namespace game::test
