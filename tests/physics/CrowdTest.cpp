// Crowd layers: colliders on them that physics does not move sit in a tree of their own.
// Nothing a query, a contact or a trigger finds may change: each case here runs the same
// scene with the crowd layers set and without, and compares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace rb::test {
namespace {

constexpr int k_crowd = 8;
constexpr uint32_t k_crowd_bit = 1u << k_crowd;

class Crowd : public PhysicsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Physics::set_crowd_layers(GetParam() ? k_crowd_bit : 0);
        PhysicsTest::SetUp();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Physics::set_crowd_layers(0);
    }
    static void one_step() { Engine::get().step(Time::fixed_delta_time()); }

    // A crowd member: a kinematic box on the crowd layer, as a character's hit zone.
    GameObject& member(const std::string& name, const Vec3& pos) {
        GameObject& o = box(name, pos, {0.5f, 1.8f, 0.4f});
        o.collider->layer = k_crowd;
        o.add_component<Rigidbody>().is_kinematic = true;
        return o;
    }
    // A packed crowd on a 12 x 12 grid, 0.9 m apart, behind walls on layer 0.
    std::vector<GameObject*> packed_crowd() {
        box("Ground", {0, -0.5f, 0}, {60, 1, 60});
        for (int i = 0; i < 4; ++i) box("Wall" + std::to_string(i), {-6.0f + 4.0f * i, 1, 8}, {1.5f, 2, 0.3f});
        std::vector<GameObject*> out;
        for (int i = 0; i < 144; ++i)
            out.push_back(&member("M" + std::to_string(i), {-5.0f + 0.9f * (i % 12), 0.9f, -5.0f + 0.9f * (i / 12)}));
        return out;
    }
};

// What a fan of rays from around the crowd hits, as text: with the crowd tree and without
// it must read the same, for masks with the crowd layer and without.
std::string fan(uint32_t mask) {
    std::string out;
    for (int i = 0; i < 90; ++i) {
        const float a = static_cast<float>(i) * 0.0698f;
        const Vec3 from{14 * std::sin(a), 0.3f + 0.02f * static_cast<float>(i), 14 * std::cos(a)};
        RaycastHit hit;
        if (Physics::raycast(from, Vec3{0, 0.9f, 0} - from, 40, hit, mask))
            out += hit.object->name() + "@" + std::to_string(std::lround(hit.distance * 1000)) + " ";
        else
            out += "- ";
    }
    return out;
}

TEST_P(Crowd, RaysHitTheNearestCrowdMemberOrPassToTheLevel) {
    // The same crowd with one tree for everything first: what the fans hit there is the answer.
    Physics::set_crowd_layers(0);
    scene = &new_scene("OneTree");
    packed_crowd();
    one_step();
    const std::string want_all = fan(k_all_layers), want_level = fan(k_all_layers & ~k_crowd_bit);
    EXPECT_NE(want_all.find("M"), std::string::npos) << "the fan reaches the crowd";
    EXPECT_EQ(want_level.find("M"), std::string::npos) << "and passes it without its layer";
    EXPECT_NE(want_level.find("Wall"), std::string::npos);

    Physics::set_crowd_layers(GetParam() ? k_crowd_bit : 0);
    scene = &new_scene("Crowd");
    auto crowd = packed_crowd();
    one_step();
    EXPECT_EQ(Physics::crowd_count(), GetParam() ? crowd.size() : 0u);
    EXPECT_EQ(fan(k_all_layers), want_all);
    EXPECT_EQ(fan(k_all_layers & ~k_crowd_bit), want_level);

    // Moved crowd members are found where they went, and not where they were.
    crowd[0]->transform().set_position({0, 0.9f, 12});
    Physics::sync_transforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0.9f, 20}, {0, 0, -1}, 30, hit));
    EXPECT_EQ(hit.object, crowd[0]);
    EXPECT_NEAR(hit.distance, 20 - 12 - 0.2f, 0.01f);
    ASSERT_TRUE(Physics::raycast({-5, 0.9f, -20}, {0, 0, 1}, 30, hit));
    EXPECT_EQ(hit.object, crowd[12]) << "the next in its row";

    // A sphere and a sweep meet the crowd only when their mask asks.
    auto near = Physics::overlap_sphere({-5, 0.9f, -4.1f}, 0.3f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], crowd[12]);
    EXPECT_TRUE(Physics::overlap_sphere({-5, 0.9f, -4.1f}, 0.3f, ~k_crowd_bit).empty());
    EXPECT_TRUE(Physics::sweep_capsule({-5, 0.9f, -10}, {-5, 0.9f, 0}, 0.3f, 1.6f, hit));
    EXPECT_EQ(hit.object, crowd[12]);
    EXPECT_FALSE(Physics::sweep_capsule({-5, 0.9f, -10}, {-5, 0.9f, 0}, 0.3f, 1.6f, hit, 1u))
        << "the ground is passed along, the crowd skipped";
}

TEST_P(Crowd, DynamicBodiesLandOnCrowdMembersAndAreWokenByThemAndTriggersSeeThem) {
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& m = member("Standing", {0, 0.9f, 0});
    GameObject& ball = sphere("Ball", {0, 4, 0}, 0.2f);
    auto& rb = ball.add_component<Rigidbody>();
    seconds(4);
    EXPECT_NEAR(ball.transform().position().y, 1.8f + 0.2f, 0.05f) << "at rest on the member's top";
    EXPECT_TRUE(rb.sleeping());

    // The member walks away under it: the sleeping ball is woken and falls to the ground.
    for (int i = 0; i < 60; ++i) {
        m.transform().set_position({0.05f * static_cast<float>(i), 0.9f, 0});
        frames(1);
    }
    seconds(2);
    EXPECT_NEAR(ball.transform().position().y, 0.2f, 0.05f);

    // A member walking into a trigger enters it, once.
    GameObject& zone = box("Zone", {6, 1.2f, 0}, {1, 2, 1}, true);
    auto& log = log_on(zone);
    for (int i = 0; i < 60; ++i) {
        m.transform().set_position({3 + 0.1f * static_cast<float>(i), 0.9f, 0});
        frames(1);
    }
    EXPECT_EQ(log.names, std::vector<std::string>{"Standing"});
    EXPECT_FALSE(Physics::overlapping(m, zone)) << "it has walked through and out";
}

TEST_P(Crowd, AMemberThatFallsLeavesTheCrowdAndStillMeetsTheOthers) {
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& a = member("A", {0, 0.9f, 0});
    member("B", {0.6f, 0.9f, 0});
    one_step();
    EXPECT_EQ(Physics::crowd_count(), GetParam() ? 2u : 0u);
    // Let go as remains do: dynamic, on another layer; it leans on B as it falls.
    a.collider->layer = 10;
    auto* rb = a.get_component<Rigidbody>();
    rb->is_kinematic = false;
    a.note_change();
    rb->wake_up();
    rb->add_force({6, 0, 0}, ForceMode::velocity_change);
    seconds(3);
    EXPECT_EQ(Physics::crowd_count(), GetParam() ? 1u : 0u);
    EXPECT_LT(a.transform().position().x, 0.6f) << "it did not pass through B (alone it slides 3 m)";
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit, 1u << 10));
    EXPECT_EQ(hit.object, &a);
}

INSTANTIATE_TEST_SUITE_P(OneTreeThenCrowdTree, Crowd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "crowd_tree" : "one_tree"; });

}  // namespace
}  // namespace rb::test
