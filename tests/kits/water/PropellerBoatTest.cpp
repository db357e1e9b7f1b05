/*
 * Checks a boat's controls, engine and propeller thrust. Control calls change rudder, throttle and
 * drive direction at once, while engine speed, thrust and torque follow as frames run. Tests
 * therefore set the controls, let time pass and then read the results. The boat hangs submerged
 * without gravity, so its propeller stays in the water until a test lifts it out.
 */
#include <gtest/gtest.h>

#include "WaterFixture.h"
#include "kits/water/Ocean.h"
#include "kits/water/PropellerBoat.h"

namespace rb::test {
namespace {

class PropellerBoatTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        GameObject& o = scene->create_object("Boat");
        // Kept inactive until the rigidbody, collider and propeller reference are set, so the boat
        // wakes complete.
        o.set_active(false);
        o.transform().set_position({0, -1, 0});  // under the still water at 0
        o.collider = ColliderData{ColliderShape::box, {}, {2, 1, 4}};
        Rigidbody& rb = o.add_component<Rigidbody>();
        rb.mass = 1000;
        rb.use_gravity = false;  // nothing holds it up here: let it hang where it is
        GameObject& prop = scene->create_object("Propeller", &o);
        prop.transform().set_local_position({0, 0, -2});  // in line with the centre: no pitching
        boat = &o.add_component<PropellerBoat>();
        boat->propeller = ObjectRef(&prop);
        o.set_active(true);
        frames(1);
    }
    // Points at a component on the scene's boat object, so it is not deleted here.
    PropellerBoat* boat = nullptr;
};

TEST_F(PropellerBoatTest, ControlsMoveInSmallStepsWithinTheirLimits) {
    boat->rudder_right();
    EXPECT_FLOAT_EQ(boat->rudder(), 0.05f);
    // Twenty steps of 0.05 reach full rudder, so forty run well past the limit. The eighty to the
    // left do the same, as only forty lead from 1 to -1.
    for (int i = 0; i < 40; ++i) boat->rudder_right();
    EXPECT_EQ(boat->rudder(), 1.0f);
    for (int i = 0; i < 80; ++i) boat->rudder_left();
    EXPECT_EQ(boat->rudder(), -1.0f);

    boat->throttle_down();
    EXPECT_EQ(boat->throttle(), 0.0f);
    for (int i = 0; i < 150; ++i) boat->throttle_up();
    EXPECT_EQ(boat->throttle(), 1.0f);
    boat->brake();
    EXPECT_FLOAT_EQ(boat->throttle(), 0.9f) << "a brake takes a tenth of the throttle";
    boat->throttle_down();
    EXPECT_FLOAT_EQ(boat->throttle(), 0.89f);

    EXPECT_TRUE(boat->forward_drive());
    boat->reverse();
    EXPECT_FALSE(boat->forward_drive());
    boat->reverse();
    EXPECT_TRUE(boat->forward_drive());
}

TEST_F(PropellerBoatTest, TheEngineFollowsTheThrottleAndStopsAtExactlyZero) {
    for (int i = 0; i < 100; ++i) boat->throttle_up();
    seconds(1);
    // The tolerance allows for one update of 0.02 s more or less, which changes the speed by 0.5 *
    // 0.02 = 0.01.
    EXPECT_NEAR(boat->engine_speed(), 0.5f, 0.011f) << "half a throttle unit a second";
    seconds(1.5);
    EXPECT_EQ(boat->engine_speed(), 1.0f);
    for (int i = 0; i < 100; ++i) boat->throttle_down();
    // After 1.9 s the speed is about 1 - 0.95 = 0.05. The next 0.2 s could take off 0.1, so it has
    // to stop at zero and not run below it.
    seconds(1.9);
    EXPECT_GT(boat->engine_speed(), 0.0f) << "still spinning down";
    seconds(0.2);
    EXPECT_EQ(boat->engine_speed(), 0.0f);
}

TEST_F(PropellerBoatTest, ThrustPushesAlongTheBoatWhileThePropellerIsUnderWater) {
    for (int i = 0; i < 100; ++i) boat->throttle_up();
    // Full speed takes two seconds, so three give the full thrust of 9000.
    seconds(3);
    const Vec3 ahead = boat->transform().forward();
    EXPECT_NEAR(boat->last_thrust().z, 9000.0f * ahead.z, 5.0f);
    EXPECT_NEAR(boat->last_thrust().length(), 9000.0f, 5.0f);
    EXPECT_EQ(boat->last_torque(), Vec3{}) << "a straight rudder turns nothing";
    EXPECT_GT(boat->game_object().require_component<Rigidbody>().velocity().z, 1.0f);

    // Ten steps of 0.05 put the rudder at 0.5, half of the full torque of 6000.
    for (int i = 0; i < 10; ++i) boat->rudder_right();
    frames(1);
    EXPECT_NEAR(boat->last_torque().y, 0.5f * 6000.0f, 5.0f) << "right rudder turns the bow right";

    boat->reverse();
    frames(1);
    // The thrust turns round within a frame, with no spinning down first. The current forward is
    // used because the boat has begun to turn.
    EXPECT_LT(dot(boat->last_thrust(), boat->transform().forward()), -8990.0f);
    EXPECT_NEAR(boat->last_torque().y, -0.5f * 6000.0f, 5.0f) << "astern the same rudder swings the bow the other way";

    // The propeller is a child at the same height as the boat, so it rises to y = 3 with it. A
    // frame must run before last_thrust() shows the change.
    boat->transform().set_position({0, 3, 0});
    frames(1);
    EXPECT_EQ(boat->last_thrust(), Vec3{}) << "a propeller in the air pushes nothing";
}

}  // namespace
}  // namespace rb::test
