// Rigid bodies: gravity, resting contact, sleeping, forces, drag, and code moving them.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/physics/Joint.h"

namespace rb::test {
namespace {

// Scenes of a few boxes and spheres are stepped by a fixed amount of simulated time, and the
// resulting positions, velocities and sleep states are compared with hand-computed physics.
// Objects come from the fixture's helpers, get a Rigidbody, and then move through seconds, frames
// or one_step, the last used where a result depends on the exact number of steps. Expected values
// are closed formulas with tolerances wide enough for step error. Several tests first wait until a
// body sleeps, since waking it is what they check. The closing tests add joints and repeated
// destruction, where bodies are rebuilt or reused.
class Bodies : public PhysicsTest {
protected:
    // One physics step of exactly 1/50 s.
    static void one_step() { Engine::get().step(Time::fixed_delta_time()); }

    // The default mass of 2 keeps modes that divide by mass apart from those that don't; with a
    // mass of 1 they would give equal speeds. Gravity is off, so a velocity changes only through
    // what the test applies.
    Rigidbody& floating_body(const std::string& name, float mass = 2) {
        GameObject& o = sphere(name, {0, 10, 0});
        auto& rb = o.add_component<Rigidbody>();
        rb.mass = mass;
        rb.use_gravity = false;
        return rb;
    }
};

// The three phases depend on each other: the fall gives the speed to lose, the rest lets the body
// sleep, and only a sleeping body can show that removing its support wakes it.
TEST_F(Bodies, BallFallsUnderGravityRestsOnABoxSleepsAndWakesWhenTheBoxGoes) {
    GameObject& floor = box("Floor", {0, 0, 0}, {4, 1, 4});
    GameObject& ball = sphere("Ball", {0, 5, 0}, 0.5f);
    auto& rb = ball.add_component<Rigidbody>();

    seconds(0.5);  // 25 steps of free fall
    // The formula gives 5 - 1.23 = 3.77. Adding up 25 steps with velocity updated first falls
    // about 0.05 m further, which the tolerance of 0.1 covers.
    EXPECT_NEAR(ball.transform().position().y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 0.1f);
    EXPECT_FALSE(rb.sleeping());

    seconds(3);
    // The box is 1 high and centred at 0, so its top is at 0.5; the radius of 0.5 puts the resting
    // centre at 1.0.
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.03f) << "resting on the box top at 0.5";
    EXPECT_NEAR(ball.transform().position().x, 0, 1e-3f);
    EXPECT_LT(rb.velocity().length(), 0.05f);
    seconds(3);
    EXPECT_TRUE(rb.sleeping());

    floor.set_active(false);
    seconds(0.5);
    EXPECT_LT(ball.transform().position().y, 0.5f) << "a sleeping body falls when its support goes";
}

TEST_F(Bodies, ABallRollingOnAFloorSlowsToRestAndSleeps) {
    // The floor reaches 100 m each way. At 2 m/s the ball covers at most about 32 m in the 16 s
    // that follow, so it can't roll off the edge and fail to sleep for that reason.
    box("Floor", {0, -0.5f, 0}, {200, 1, 200});
    GameObject& ball = sphere("Ball", {0, 0.15f, 0}, 0.15f);
    auto& rb = ball.add_component<Rigidbody>();
    rb.mass = 5;
    // The ball starts touching the floor and gets a moment to settle, so the speed set next goes
    // into rolling and not into a landing.
    seconds(0.2);
    rb.set_velocity({2, 0, 0});
    seconds(1);
    EXPECT_GT(ball.transform().position().x, 1.0f) << "it rolls a way first";
    seconds(15);
    EXPECT_TRUE(rb.sleeping()) << "and comes to rest, not rolling on for ever";
}

TEST_F(Bodies, NothingMovesAtTimeScaleZero) {
    GameObject& ball = sphere("Ball", {0, 5, 0});
    auto& rb = ball.add_component<Rigidbody>();
    frames(1);
    // Taken after one frame at normal speed, so the body is already in the simulation when time
    // stops. The comparison after 120 frames is exact: even one stray step would move a falling
    // ball.
    Vec3 at = ball.transform().position();
    Time::set_time_scale(0);
    frames(120);
    EXPECT_EQ(ball.transform().position(), at);
    Time::set_time_scale(1);
    frames(10);
    EXPECT_LT(ball.transform().position().y, at.y);
    EXPECT_LT(rb.velocity().y, 0);
}

struct ForceCase {
    ForceMode mode;
    float expected_speed;  // after one step, for 10 units on a 2 kg body
};

std::string mode_name(ForceMode m) {
    switch (m) {
        case ForceMode::force: return "force";
        case ForceMode::impulse: return "impulse";
        case ForceMode::velocity_change: return "velocity_change";
        case ForceMode::acceleration: return "acceleration";
    }
    // Reached only for a value outside the listed modes. GoogleTest accepts only letters, digits
    // and underscores in these names, so the question mark would be refused as a test name.
    return "?";
}

class ForceModes : public Bodies, public ::testing::WithParamInterface<ForceCase> {};

// One step is 0.02 s and the mass is 2, so 10 units give 0.1 as a force, 0.2 as an acceleration, 5
// as an impulse and 10 as a velocity change. The second step catches a force that isn't cleared:
// 0.1 would grow to 0.2.
TEST_P(ForceModes, ChangeVelocityAsTheirModeSays) {
    Rigidbody& rb = floating_body("Body");
    rb.add_force({10, 0, 0}, GetParam().mode);
    one_step();
    EXPECT_NEAR(rb.velocity().x, GetParam().expected_speed, 1e-4f);
    EXPECT_NEAR(rb.velocity().y, 0, 1e-6f);
    // Forces last one step; velocities stay.
    one_step();
    EXPECT_NEAR(rb.velocity().x, GetParam().expected_speed, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::force, 10.0f / 2 * 0.02f},
                                           ForceCase{ForceMode::acceleration, 10.0f * 0.02f},
                                           ForceCase{ForceMode::impulse, 10.0f / 2},
                                           ForceCase{ForceMode::velocity_change, 10.0f}),
                         [](const ::testing::TestParamInfo<ForceCase>& i) { return mode_name(i.param.mode); });

TEST_F(Bodies, ForceAtAPointAndTorqueSpinTheBody) {
    Rigidbody& rb = floating_body("Body");
    Vec3 com = rb.world_center_of_mass();
    EXPECT_EQ(com, (Vec3{0, 10, 0}));
    // An impulse of 1 on 2 kg gives 0.5 m/s whatever the point of application. The offset adds the
    // spin: (1,0,0) x (0,1,0) = (0,0,1). Both are read back with no step in between, so impulses
    // must act at once.
    rb.add_force_at_position({0, 1, 0}, com + Vec3{1, 0, 0}, ForceMode::impulse);
    EXPECT_NEAR(rb.velocity().y, 0.5f, 1e-5f);
    EXPECT_GT(rb.angular_velocity().z, 0) << "pushed up on its +x side it turns about +z";
    EXPECT_NEAR(rb.angular_velocity().x, 0, 1e-6f);

    Rigidbody& other = floating_body("Other");
    other.add_torque({0, 2, 0}, ForceMode::velocity_change);
    EXPECT_NEAR(other.angular_velocity().y, 2, 1e-5f);
    Quat before = other.transform().rotation();
    one_step();
    // A spin of 2 rad/s over 0.02 s is 0.04 rad, about 2.29 degrees.
    EXPECT_NEAR(angle_between(before, other.transform().rotation()), 2 * 0.02f * k_rad2deg, 0.05f)
        << "the spin reaches the transform";
}

TEST_F(Bodies, DragSlowsAsOneOverOnePlusDragPerStep) {
    Rigidbody& plain = floating_body("Plain");
    Rigidbody& dragged = floating_body("Dragged");
    // Both spheres are created at the same point, so one is moved before the first step. The 5 m
    // lead also lasts: in one second the plain body travels 10 m and the dragged one about 6.3 m,
    // leaving them about 1.3 m apart.
    dragged.transform().set_position({5, 10, 0});
    dragged.drag = 1;
    plain.set_velocity({10, 0, 0});
    dragged.set_velocity({10, 0, 0});
    for (int i = 0; i < 50; ++i) one_step();
    EXPECT_NEAR(plain.velocity().x, 10, 1e-4f);
    // Fifty divisions by 1.02 leave about 3.72 m/s. Multiplying by 0.98 each step instead would
    // leave about 3.64, which is outside the tolerance.
    EXPECT_NEAR(dragged.velocity().x, 10 * std::pow(1 / 1.02f, 50), 0.05f);
}

TEST_F(Bodies, GravityCanBeSwitchedPerBodyAndChangedForAll) {
    Rigidbody& rb = floating_body("Body");
    seconds(1);
    EXPECT_NEAR(rb.transform().position().y, 10, 1e-5f) << "use_gravity off";
    // Switched on after a second of hanging still, so the change has to take effect on a body that
    // is already simulated. Half a second of fall is about 1.2 m, from 10 to below 9.
    rb.use_gravity = true;
    seconds(0.5);
    EXPECT_LT(rb.transform().position().y, 9);

    GameObject& ball = sphere("Sleeper", {20, 0.5f, 0});
    auto& sleeper = ball.add_component<Rigidbody>();
    box("Floor", {20, -0.5f, 0}, {4, 1, 4});
    seconds(4);
    // An assertion, because with an awake ball the check after the gravity change would prove
    // nothing about sleepers. Reversed gravity then lifts it about 1.2 m in half a second.
    ASSERT_TRUE(sleeper.sleeping());
    Physics::set_gravity({0, 9.81f, 0});
    EXPECT_EQ(Physics::gravity(), (Vec3{0, 9.81f, 0}));
    seconds(0.5);
    EXPECT_GT(ball.transform().position().y, 1) << "sleeping bodies get the new gravity too";
}

TEST_F(Bodies, CodeMayTeleportABodyAndKinematicBodiesIgnoreForces) {
    GameObject& ball = sphere("Ball", {0, 5, 0});
    auto& rb = ball.add_component<Rigidbody>();
    seconds(0.2);
    ball.transform().set_position({30, 5, 0});
    seconds(0.2);
    EXPECT_NEAR(ball.transform().position().x, 30, 1e-4f);
    EXPECT_LT(ball.transform().position().y, 5);
    // Ten steps add about 1.96 m/s of fall. Had the teleport cleared the velocity, the ten steps
    // after it would end just short of -2; with it kept, the speed is about -3.9.
    EXPECT_LT(rb.velocity().y, -2) << "a teleport keeps the velocity";

    GameObject& k = box("Lift", {0, 0, 10});
    auto& kin = k.add_component<Rigidbody>();
    kin.is_kinematic = true;
    kin.add_force({100, 0, 0}, ForceMode::impulse);
    seconds(0.5);
    EXPECT_EQ(k.transform().position(), (Vec3{0, 0, 10}));
}

TEST_F(Bodies, KinematicBodyPushesWhatItRunsInto) {
    box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& ball = sphere("Ball", {0, 0.5f, 0});
    ball.add_component<Rigidbody>();
    GameObject& pusher = box("Pusher", {-2, 0.5f, 0});
    auto& kin = pusher.add_component<Rigidbody>();
    kin.is_kinematic = true;
    seconds(3);
    ASSERT_TRUE(kin.sleeping()) << "left still, the pusher falls asleep";
    ASSERT_TRUE(ball.get_component<Rigidbody>()->sleeping());
    // The pusher advances 0.05 m per frame, 3 m in all, from x = -2 to x = 1. Moving it in small
    // pieces with a frame after each lets contact form and wake the ball, where a single jump
    // could land past it.
    for (int i = 0; i < 60; ++i) {
        pusher.transform().translate({0.05f, 0, 0}, Space::world);
        frames(1);
    }
    EXPECT_GT(ball.transform().position().x, 0.5f);
}

TEST_F(Bodies, BodyWithoutColliderOrMassIsReported) {
    GameObject& bare = scene->create_object("Bare");
    bare.add_component<Rigidbody>();
    // Checked with no frame run since the component was added, so the report must come
    // immediately. The mass below is set after adding, and its report is looked for only after
    // some frames.
    EXPECT_TRUE(logged("/Bare: a Rigidbody needs a collider on the same object"));
    GameObject& ball = sphere("Weightless", {0, 5, 0});
    ball.add_component<Rigidbody>().mass = 0;
    frames(3);
    EXPECT_TRUE(logged("/Weightless: Rigidbody mass must be above 0; using 1"));
    EXPECT_LT(ball.transform().position().y, 5);
}

}  // namespace
}  // namespace rb::test

namespace rb::test {
namespace {

// A joint holds a body to another where they met when both became dynamic (not while both are
// kinematic), holds again after either is rebuilt, and lets go when the other goes.
TEST_F(Bodies, AJointHoldsTwoBodiesTogetherUntilOneGoes) {
    GameObject& upper = box("Upper", {0, 3, 0}, {0.4f, 1, 0.4f});
    GameObject& lower = box("Lower", {0, 2, 0}, {0.4f, 1, 0.4f});
    auto& ru = upper.add_component<Rigidbody>();
    auto& rl = lower.add_component<Rigidbody>();
    ru.is_kinematic = rl.is_kinematic = true;
    auto& j = lower.add_component<Joint>();
    j.body = upper.ref();
    j.kind = JointKind::hinge;
    j.pivot = {0, 0.5f, 0};
    j.swing = 40;
    const Vec3 top_of_lower{0, 0.5f, 0}, bottom_of_upper{0, -0.5f, 0};
    // Measures how far the joint has come apart: the same pivot seen from each body, in world
    // space. Both points start at y = 2.5, so the gap begins at zero and any growth is joint
    // error.
    auto gap = [&] {
        return distance(lower.transform().transform_point(top_of_lower), upper.transform().transform_point(bottom_of_upper));
    };
    seconds(0.5);
    ru.is_kinematic = false;  // the upper body hangs from the lower, still moved by code
    ru.add_force({0, 0, 1}, ForceMode::impulse);  // over to one side, about the hinge (its axis is x)
    seconds(0.5);
    EXPECT_LT(gap(), 0.03f) << "held at the pivot";
    EXPECT_GT(upper.transform().position().z, 0.1f) << "and turned on it";
    // The upper centre is 0.5 m from the pivot, so a 40 degree swing moves it 0.5 * sin(40) = 0.32
    // m sideways. The bound of 0.4 leaves room for a soft limit.
    EXPECT_LT(upper.transform().position().z, 0.4f) << "no further than the hinge lets it (40 degrees: 0.32)";
    rl.is_kinematic = false;  // both fall, held together, onto nothing
    seconds(0.5);
    EXPECT_LT(lower.transform().position().y, 1.5f);
    EXPECT_LT(gap(), 0.05f);
    // The scale changes by only a thousandth, so the lower face shifts by 0.0005 m and the gap
    // limit still holds.
    upper.transform().set_local_scale({1, 1.001f, 1});  // a new shape: the body is built again
    seconds(0.3);
    EXPECT_LT(gap(), 0.05f) << "held again after the rebuild";
    scene->destroy(upper);
    seconds(0.5);  // the other gone: the joint lets go, nothing breaks
    EXPECT_TRUE(scene->find("Lower"));
}

}  // namespace
}  // namespace rb::test

namespace rb::test {
namespace {

// Bodies taken out of the world are cleared and kept for the next colliders that appear:
// whatever a body was before (a trigger with contacts, a jointed dynamic body, a floor), the
// colliders that take it over behave as new ones, round after round.
TEST_F(Bodies, BodiesTakenOutComeBackAsNewOnes) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Enough of them that the bodies made ahead run out and swept ones are taken again.
        std::vector<GameObject*> made;
        // The fillers stand 3 m apart in a row far from the origin, so they use up bodies without
        // touching anything the round checks.
        for (int k = 0; k < 40; ++k) made.push_back(&box("Filler" + std::to_string(k), {50.0f + 3 * k, 0, 50}));
        GameObject& floor = box("Floor", {0, 0, 0}, {6, 1, 6});
        GameObject& trigger = box("Zone", {0, 3, 0}, {1, 1, 1}, true);
        EnterLog& enters = log_on(trigger);
        GameObject& inside = sphere("Inside", {0, 3, 0}, 0.2f);
        GameObject& ball = sphere("Ball", {2, 4, 2}, 0.5f);
        ball.add_component<Rigidbody>();
        GameObject& upper = box("Upper", {-2, 3, -2}, {0.4f, 1, 0.4f});
        GameObject& lower = box("Lower", {-2, 2, -2}, {0.4f, 1, 0.4f});
        upper.add_component<Rigidbody>();
        lower.add_component<Rigidbody>();
        auto& j = lower.add_component<Joint>();
        j.body = upper.ref();
        j.kind = JointKind::hinge;
        j.pivot = {0, 0.5f, 0};
        made.insert(made.end(), {&floor, &trigger, &inside, &ball, &upper, &lower});

        seconds(2);
        // Comparing the whole list catches both a missed enter and extra ones, such as contacts
        // left over from a body's earlier use.
        EXPECT_EQ(enters.names, std::vector<std::string>{"Inside"}) << "one enter, from what is inside now";
        EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f) << "the ball rests on this round's floor";
        const float gap = distance(lower.transform().transform_point({0, 0.5f, 0}), upper.transform().transform_point({0, -0.5f, 0}));
        EXPECT_LT(gap, 0.05f) << "the pair is held at its pivot as it lies";
        EXPECT_LT(lower.transform().position().y, 1.2f) << "and it fell onto the floor together";
        for (GameObject* o : made) scene->destroy(*o);
        // Time must run between destroying and the next round, so that the bodies are out of the
        // world before new colliders ask for some.
        seconds(0.2);
    }
}

}  // namespace
}  // namespace rb::test
