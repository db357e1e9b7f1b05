/*
 * Feeds keys to a boat's controller and checks the throttle, rudder and drive direction that reach
 * the boat. Z and S swap roles with the direction: the key that matches it opens the throttle, the
 * other brakes, and only a fresh press of the braking key at standstill reverses the drive. The
 * tests therefore first bring the boat into the state they need, moving or stopped, before they
 * press the key under test.
 */
#include <gtest/gtest.h>

#include "SceneryFixture.h"
#include "game/scenery/BoatController.h"
#include "kits/water/PropellerBoat.h"

namespace game::test {
namespace {

class BoatControllerTest : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        GameObject& o = object("Boat");
        o.transform().set_position({0, -2, 0});  // under the still water, held there
        o.collider = box_collider({2, 1, 4});
        Rigidbody& rb = o.add_component<Rigidbody>();
        rb.mass = 2000;
        rb.use_gravity = false;
        boat = &o.add_component<PropellerBoat>();
        driver = &o.add_component<BoatController>();
        driver->ship = CompRef<PropellerBoat>(boat);
        activate(o);
    }
    // Holds the throttle key until the engine turns, then lets go of everything.
    void get_moving() {
        // The throttle key depends on the current direction, so this works ahead and astern alike.
        // One second of 60 frames at 0.01 a frame leaves the throttle at about 0.60.
        hold(driver->forward ? "Z" : "S");
        seconds(1);
        release("Z");
        release("S");
        ASSERT_GT(boat->engine_speed(), 0.0f);
    }
    PropellerBoat* boat = nullptr;
    BoatController* driver = nullptr;
};

TEST_F(BoatControllerTest, TheThrottleKeyOpensAndTheIdleBoatClosesTheThrottle) {
    hold("Z");
    frames(30);
    EXPECT_NEAR(boat->throttle(), 0.30f, 1e-4f) << "one step a frame";
    release("Z");
    frames(10);
    EXPECT_NEAR(boat->throttle(), 0.20f, 1e-4f) << "no drive key: one step down a frame";
    // Only 20 steps are left from 0.20, so 30 frames also show that the throttle stops at 0 and
    // does not go negative.
    frames(30);
    EXPECT_EQ(boat->throttle(), 0.0f);
    EXPECT_TRUE(driver->forward);
}

TEST_F(BoatControllerTest, BrakingWhileMovingNeverFlipsAndAFreshPressAtStandstillDoes) {
    get_moving();
    const float before = boat->throttle();
    hold("S");
    // From about 0.60 this gives (0.60 - 0.01) * 0.9 = 0.531; cutting first and stepping
    // afterwards would give 0.53.
    frames(1);
    // The brake key: a throttle step down, then the brake's cut; no idle step while S is held.
    EXPECT_NEAR(boat->throttle(), (before - 0.01f) * 0.9f, 1e-4f);
    EXPECT_TRUE(driver->forward) << "S while moving brakes only";
    seconds(4);
    ASSERT_EQ(boat->engine_speed(), 0.0f);
    EXPECT_TRUE(driver->forward) << "holding S does not flip once stopped";
    EXPECT_TRUE(boat->forward_drive());

    // A frame with the key up is needed in between, since a key that is still held does not count
    // as a new press.
    release("S");
    frames(1);
    hold("S");
    frames(1);
    EXPECT_FALSE(driver->forward) << "a fresh press of S at standstill selects astern";
    EXPECT_FALSE(boat->forward_drive());
    frames(30);
    // The tolerance is slightly more than one step of 0.01, so the frame of the press may or may
    // not have counted.
    EXPECT_NEAR(boat->throttle(), 0.30f, 0.011f) << "astern, S is the throttle";

    release("S");
    get_moving();
    hold("Z");
    frames(1);
    EXPECT_FALSE(driver->forward) << "Z brakes while going astern";
    EXPECT_LT(boat->throttle(), 0.9f);
    seconds(4);
    release("Z");
    frames(1);
    hold("Z");
    frames(1);
    EXPECT_TRUE(driver->forward);
    EXPECT_TRUE(boat->forward_drive());
}

TEST_F(BoatControllerTest, QAndDTogetherApplyBothRudderSteps) {
    // A coarse step brings the rudder to -0.9 in three frames, close enough to the limit for the
    // next step to be clamped. That is what makes the order of the two steps visible.
    boat->rudder_step = 0.3f;
    hold("Q");
    frames(3);
    ASSERT_NEAR(boat->rudder(), -0.9f, 1e-5f);
    hold("D");
    frames(1);
    // Left clamps at -1 first, then right: -0.7. Left only would give -1, right only -0.6.
    EXPECT_NEAR(boat->rudder(), -0.7f, 1e-5f);
}

TEST_F(BoatControllerTest, ZAndSTogetherWhileForwardOnlyOpenTheThrottle) {
    get_moving();
    const float before = boat->throttle();
    hold("Z");
    hold("S");
    frames(20);
    EXPECT_NEAR(boat->throttle(), before + 0.20f, 1e-4f) << "no brake and no idle step";
    EXPECT_TRUE(driver->forward);
}

TEST_F(BoatControllerTest, WithoutAShipItReportsTheFaultAndGoesOn) {
    // Clears the reference after the boat was activated, so the fault shows up in the update, and
    // two frames are run to see that the program continues past it.
    driver->ship = {};
    frames(2);
    EXPECT_TRUE(logged("BoatController on /Boat (update): empty component reference"));
}

}  // namespace
}  // namespace game::test
