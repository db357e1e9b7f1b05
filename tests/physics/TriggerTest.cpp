// Trigger enters: once per overlap start, on both sides, whatever moves the colliders.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace rb::test {
namespace {

using Names = std::vector<std::string>;

class Triggers : public PhysicsTest {};

// How the second collider comes to overlap the trigger Zone at the origin.
enum class Arrival { moved_by_code, kinematic_body, falling_body, parent_moved };

struct ArrivalCase {
    const char* what;
    Arrival arrival;
    bool other_is_trigger;
};

class TriggerArrivals : public Triggers, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TriggerArrivals, EnterIsReportedOnceOnBothSides) {
    const ArrivalCase& c = GetParam();
    // Zone reaches from x = -1 to 1 and from y = -0.5 to 0.5. Visitor has a radius of 0.25 and
    // starts clear of it, at x = 10 or at y = 3.
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 1, 2}, true);
    EnterLog& zone_log = log_on(zone);
    GameObject* parent = nullptr;
    GameObject* mover;
    if (c.arrival == Arrival::parent_moved) {
        parent = &scene->create_object("Carrier");
        parent->transform().set_position({10, 0, 0});
        // Visitor is made where Carrier stands, so moving Carrier to x = 0.5 takes Visitor into
        // the zone without its own transform being set.
        mover = &sphere("Visitor", {10, 0, 0}, 0.25f, c.other_is_trigger);
        mover->set_parent(parent);
    } else {
        Vec3 start = c.arrival == Arrival::falling_body ? Vec3{0, 3, 0} : Vec3{10, 0, 0};
        mover = &sphere("Visitor", start, 0.25f, c.other_is_trigger);
    }
    if (c.arrival == Arrival::kinematic_body) mover->add_component<Rigidbody>().is_kinematic = true;
    if (c.arrival == Arrival::falling_body) mover->add_component<Rigidbody>();
    EnterLog& mover_log = log_on(*mover);

    frames(3);
    EXPECT_TRUE(zone_log.names.empty()) << c.what << ": nothing overlaps yet";
    if (c.arrival == Arrival::moved_by_code || c.arrival == Arrival::kinematic_body)
        mover->transform().set_position({0.5f, 0, 0});
    if (c.arrival == Arrival::parent_moved) parent->transform().set_position({0.5f, 0, 0});
    // Long enough for the falling body to go into the zone and out below it.
    seconds(1.5);
    // Comparing with a list of one name fails on a repeated enter as well as on a missing one.
    EXPECT_EQ(zone_log.names, Names{"Visitor"}) << c.what;
    EXPECT_EQ(mover_log.names, Names{"Zone"}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, TriggerArrivals,
    ::testing::Values(ArrivalCase{"static collider moved by code", Arrival::moved_by_code, false},
                      ArrivalCase{"trigger moved by code into a static trigger", Arrival::moved_by_code, true},
                      ArrivalCase{"kinematic body moved by code", Arrival::kinematic_body, false},
                      ArrivalCase{"dynamic body falling through", Arrival::falling_body, false},
                      ArrivalCase{"trigger carried by its moving parent", Arrival::parent_moved, true}),
    [](const ::testing::TestParamInfo<ArrivalCase>& i) {
        // GoogleTest takes only letters, digits and underscores in the name of a case, and each
        // name once in a suite. The texts must therefore still differ after the replacement.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Triggers, LeavingAndEnteringAgainReportsAgain) {
    GameObject& zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    EnterLog& zone_log = log_on(zone);
    GameObject& v = box("Visitor", {0, 0, 0});
    frames(2);
    EXPECT_EQ(zone_log.names, Names{"Visitor"}) << "overlapping from the first step is an enter";
    frames(10);
    EXPECT_EQ(zone_log.names.size(), 1u) << "staying inside is not entering";

    v.transform().set_position({3, 0, 0});
    // These frames let a physics step see the boxes apart, without which the way back would not be
    // a new overlap. At x = 0.9 Visitor begins at 0.4 and shares the last 0.1 of the zone.
    frames(2);
    v.transform().set_position({0.9f, 0, 0});  // touching the edge counts
    frames(2);
    EXPECT_EQ(zone_log.names, (Names{"Visitor", "Visitor"}));
}

TEST_F(Triggers, DeactivatedDestroyedOrSwitchedOffObjectsStopOverlapping) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    EnterLog& zone_log = log_on(zone);
    // Only A lies on the line x = 0: B begins at x = 0.05 and C ends at x = -0.05. The downward
    // ray and the small sphere at the end of the test rely on that gap.
    GameObject& a = box("A", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    GameObject& b = box("B", {0.3f, 0, 0}, {0.5f, 0.5f, 0.5f});
    GameObject& holder = scene->create_object("Holder");
    GameObject& c = box("C", {-0.3f, 0, 0}, {0.5f, 0.5f, 0.5f});
    c.set_parent(&holder);
    frames(2);
    ASSERT_EQ(zone_log.names, (Names{"A", "B", "C"}));

    // Out and back in while never moving: each comes back as a new enter.
    a.set_active(false);
    Physics::set_collider_enabled(b, false);
    holder.set_active(false);
    // A is off by its object, B by its collider and C by its parent. Each of these ways has to end
    // the contact, or the second round of enters would lack a name.
    frames(2);
    EXPECT_FALSE(Physics::overlapping(zone, a));
    EXPECT_FALSE(Physics::collider_enabled(b));
    a.set_active(true);
    Physics::set_collider_enabled(b, true);
    holder.set_active(true);
    frames(2);
    EXPECT_EQ(zone_log.names, (Names{"A", "B", "C", "A", "B", "C"}));

    // Destroyed: gone from contacts and rays at once, before the end-of-frame destroy.
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.object, &a);
    scene->destroy(a);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    // B and C are 0.05 away, beyond the radius of 0.01. Zone is listed because this query returns
    // triggers too.
    EXPECT_EQ(Physics::overlap_sphere({0, 0, 0}, 0.01f), std::vector<GameObject*>{&zone});
    frames(3);
    EXPECT_EQ(zone_log.names.size(), 6u);
    EXPECT_TRUE(Physics::overlapping(zone, b)) << "the others stay inside";
}

// Destroys, on its first enter, the object it met and its own object.
class Destroyer : public Component {
public:
    static inline int calls = 0;  // the component itself is gone after the frame
    void on_trigger_enter(GameObject& other) override {
        ++calls;
        scene().destroy(other);
        // The component destroys its own object while its handler is still running. That works
        // because the object lives on until the end of the frame.
        scene().destroy(game_object());
    }
    static void describe(ClassBuilder<Destroyer>&) {}
};

// Deactivates the object it met.
class Hider : public Component {
public:
    void on_trigger_enter(GameObject& other) override { other.set_active(false); }
    static void describe(ClassBuilder<Hider>&) {}
};

class Thrower : public Component {
public:
    void on_trigger_enter(GameObject&) override { throw ContentError("no active object named \"Gate\""); }
    static void describe(ClassBuilder<Thrower>&) {}
};

TEST_F(Triggers, HandlersMayDestroyDeactivateOrFail) {
    ClassRegistry::add<Destroyer>("Destroyer");
    ClassRegistry::add<Hider>("Hider");
    ClassRegistry::add<Thrower>("Thrower");
    // Pickup: both sides destroy each other in the same step.
    Destroyer::calls = 0;
    // The three pairs stand at x = 0, 10 and 20, far enough apart that each handler meets its own
    // partner alone.
    GameObject& p1 = box("Pickup", {0, 0, 0}, {1, 1, 1}, true);
    p1.add_component<Destroyer>();
    GameObject& p2 = box("Player", {0, 0, 0});
    p2.add_component<Destroyer>();
    // A hider switches its visitor off before the visitor's own handler runs.
    GameObject& h = box("Hider", {10, 0, 0}, {1, 1, 1}, true);
    h.add_component<Hider>();
    GameObject& hv = box("HiddenVisitor", {10, 0, 0});
    EnterLog& hv_log = log_on(hv);
    // A failing handler is logged and the other side still hears of the contact.
    GameObject& t = box("Broken", {20, 0, 0}, {1, 1, 1}, true);
    t.add_component<Thrower>();
    // The log sits on the same object as Thrower and is added after it. The name expected in it
    // shows that an exception ends only the handler that threw, not the other handlers of that
    // object.
    EnterLog& t_log = log_on(t);
    GameObject& tv = box("Visitor", {20, 0, 0});
    EnterLog& tv_log = log_on(tv);

    frames(2);  // the first physics step
    EXPECT_EQ(Destroyer::calls, 2) << "destroy waits for the end of the frame: both sides hear";
    EXPECT_TRUE(hv_log.names.empty()) << "an object switched off by the other side hears nothing";
    EXPECT_EQ(t_log.names, Names{"Visitor"});
    EXPECT_EQ(tv_log.names, Names{"Broken"});
    EXPECT_TRUE(logged("no active object named \"Gate\""));
    EXPECT_EQ(scene->find("Pickup"), nullptr);
    frames(3);  // nothing left dangling in the world
}

TEST_F(Triggers, StepNowReportsAtOnceEvenAtTimeScaleZero) {
    GameObject& zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    EnterLog& zone_log = log_on(zone);
    GameObject& v = box("Visitor", {5, 0, 0});
    frames(2);
    Time::set_time_scale(0);
    v.transform().set_position({0, 0, 0});
    frames(10);
    EXPECT_TRUE(zone_log.names.empty()) << "no physics steps at time scale 0";
    // The enter has to be reported before this call returns, since no frame runs between it and
    // the check. The later frames at time scale 1 must not report the same overlap again.
    Physics::step_now();
    EXPECT_EQ(zone_log.names, Names{"Visitor"});
    EXPECT_TRUE(Physics::overlapping(zone, v));
    EXPECT_TRUE(Physics::overlapping(v, zone));
    Time::set_time_scale(1);
    frames(5);
    EXPECT_EQ(zone_log.names.size(), 1u);
}

TEST_F(Triggers, PartsOfOneObjectDoNotEnterEachOther) {
    GameObject& player = box("Player", {0, 0, 0});
    // Feet fills the same space as its parent Player, yet the two count as one object. FloorZone
    // reaches up to y = -0.15 and Feet down to y = -0.5, so these two triggers of different
    // objects do meet.
    GameObject& feet = box("Feet", {0, 0, 0}, {1, 1, 1}, true);
    feet.set_parent(&player);
    EnterLog& feet_log = log_on(feet);
    box("FloorZone", {0, -0.4f, 0}, {4, 0.5f, 4}, true);
    frames(2);
    EXPECT_EQ(feet_log.names, Names{"FloorZone"});
    EXPECT_FALSE(Physics::overlapping(feet, player));
}

TEST_F(Triggers, RelayRaisesItsEventForMatchingTagsOnly) {
    register_engine_components();
    GameObject& zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    auto& relay = zone.add_component<TriggerRelay>();
    relay.tag = "Player";
    int raised = 0;
    relay.on_enter.add_listener([&] { ++raised; });
    GameObject& crate = box("Crate", {5, 0, 0});
    // The object is named P and only its tag is Player, so a match by name would not raise the
    // event.
    GameObject& player = box("P", {-5, 0, 0});
    player.set_tag("Player");
    frames(2);
    crate.transform().set_position({0, 0, 0});
    frames(2);
    EXPECT_EQ(raised, 0) << "a crate is not the player";
    // Crate is still inside when the tagged object arrives. The counts of 1 show that neither its
    // stay nor its earlier enter is added.
    player.transform().set_position({0, 0, 0});
    frames(2);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(relay.enters, 1);
    EXPECT_NE(ClassRegistry::find("TriggerRelay"), nullptr);
    EXPECT_NE(ClassRegistry::find("Rigidbody"), nullptr);
}

}  // namespace
}  // namespace rb::test
