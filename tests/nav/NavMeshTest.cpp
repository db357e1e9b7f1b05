// Navigation meshes built from static colliders: paths around walls and through doors, up
// ramps but not cliffs, what counts as level geometry, and rebuilding when it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/HeightField.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "tests/physics/PhysicsFixture.h"

namespace rb::test {
namespace {

class NavTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Navigation::reset();
        Engine::get().add_system(&Navigation::system());
    }
    void TearDown() override {
        Navigation::reset();
        PhysicsTest::TearDown();
    }
    // A 40 x 40 m floor with its top at y = 0.
    void floor() { box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
    // A wall across the floor at z = 0 from x = -20 to 20, with a door `door` m wide at x = 5.
    void wall_with_door(float door) {
        float left = 5 - door * 0.5f, right = 5 + door * 0.5f;
        box("WallL", {(-20 + left) * 0.5f, 1.5f, 0}, {left + 20, 3, 0.4f});
        box("WallR", {(20 + right) * 0.5f, 1.5f, 0}, {20 - right, 3, 0.4f});
    }
    // The scene's mesh, built now.
    static const NavMesh* nav() { return Navigation::rebuild(); }
};

TEST_F(NavTest, PathGoesThroughTheDoorAndAWallWithoutOneSplitsTheField) {
    struct Case {
        float door;
        bool reachable;
    };
    for (Case c : {Case{1.6f, true}, Case{0.0f, false}, Case{0.4f, false}}) {  // a 0.4 m gap fits nobody
        SCOPED_TRACE(c.door);
        scene = &new_scene();
        floor();
        if (c.door > 0) wall_with_door(c.door);
        else box("Wall", {0, 1.5f, 0}, {40, 3, 0.4f});
        const NavMesh* mp = nav();
        ASSERT_NE(mp, nullptr);
        const NavMesh& m = *mp;
        Vec3 a{-10, 0, -8}, b{-10, 0, 8};
        EXPECT_EQ(m.reachable(a, b), c.reachable);
        std::vector<Vec3> path;
        bool partial = false;
        ASSERT_TRUE(m.find_path(a, b, path, &partial));
        EXPECT_EQ(partial, !c.reachable);
        if (!c.reachable) {
            EXPECT_LT(path.back().z, 0);  // stops on its own side
            continue;
        }
        // The straight line is blocked: the walk bends through the door at x = 5.
        ASSERT_GE(path.size(), 3u);
        bool through_door = false;
        for (const Vec3& p : path)
            if (std::fabs(p.z) < 1 && p.x > 4 && p.x < 6) through_door = true;
        EXPECT_TRUE(through_door);
        EXPECT_NEAR(path.back().x, b.x, 0.05f);
        EXPECT_NEAR(path.back().z, b.z, 0.05f);
    }
}

TEST_F(NavTest, RampsAndStepsClimbButCliffsDoNot) {
    floor();
    // A platform 2 m high reached by a 20 degree ramp on its west side, and a second one
    // of the same height with no way up.
    box("Platform", {8, 1, 0}, {6, 2, 6});
    GameObject& ramp = box("Ramp", {2.25f, 0.95f, 0}, {5.85f, 0.1f, 3});
    ramp.transform().set_rotation(Quat::euler({0, 0, 20}));
    box("Cliff", {-10, 1, 12}, {6, 2, 6});
    // Three steps of 0.3 m up to a ledge 0.9 m high.
    for (int i = 0; i < 3; ++i) {
        float top = 0.3f * static_cast<float>(i + 1);
        box("Step" + std::to_string(i), {-16 + static_cast<float>(i), top * 0.5f, -12}, {1, top, 3});
    }
    box("Ledge", {-12.5f, 0.45f, -12}, {4, 0.9f, 3});
    const NavMesh* mp = nav();
    ASSERT_NE(mp, nullptr);
    const NavMesh& m = *mp;
    Vec3 ground{-10, 0, -5};
    Vec3 on_platform{9, 2, 0}, on_cliff{-10, 2, 12};
    Vec3 p;
    ASSERT_TRUE(m.nearest_point(on_platform, p));
    EXPECT_NEAR(p.y, 2, 0.3f);
    ASSERT_TRUE(m.nearest_point(on_cliff, p));
    EXPECT_NEAR(p.y, 2, 0.3f);
    EXPECT_TRUE(m.reachable(ground, on_platform));
    EXPECT_TRUE(m.reachable(ground, {-12, 0.9f, -12}));
    EXPECT_FALSE(m.reachable(ground, on_cliff));
    float h = 0;
    ASSERT_TRUE(m.height_at({9, 2.5f, 0}, h));
    EXPECT_NEAR(h, 2, 0.3f);
}

TEST_F(NavTest, BuildsFromSolidStaticLevelCollidersOnly) {
    floor();
    // None of these are walls to walk around: a trigger, a body moved by physics and a
    // collider on a layer left out of the mask.
    box("Zone", {0, 1.5f, 0}, {40, 3, 0.4f}, true);
    GameObject& crate = box("Crate", {0, 1.5f, 4}, {40, 3, 0.4f});
    crate.add_component<Rigidbody>().is_kinematic = true;
    GameObject& hit = box("HitZone", {0, 1.5f, -4}, {40, 3, 0.4f});
    hit.collider->layer = 8;
    NavSettings s;
    s.layer_mask = ~(1u << 8);
    Navigation::set_settings(s);
    const NavMesh* mp = nav();
    ASSERT_NE(mp, nullptr);
    const NavMesh& m = *mp;
    EXPECT_TRUE(m.reachable({0, 0, -10}, {0, 0, 10}));
    EXPECT_EQ(Navigation::last_build_triangles(), 12u);  // the floor's box alone
}

TEST_F(NavTest, CurrentMeshFollowsTheLevelAndStaysOffMeshQueriesFalse) {
    floor();
    GameObject& wall = box("Wall", {0, 1.5f, 0}, {40, 3, 0.4f});
    const NavMesh* m = Navigation::current();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->reachable({0, 0, -10}, {0, 0, 10}));
    // Off the mesh: inside the wall's top, far above, and outside the floor.
    Vec3 p;
    EXPECT_FALSE(m->nearest_point({0, 30, 0}, p));
    EXPECT_FALSE(m->nearest_point({60, 0, 0}, p));
    std::vector<Vec3> path;
    EXPECT_FALSE(m->find_path({60, 0, 0}, {0, 0, 10}, path));
    EXPECT_TRUE(path.empty());

    // The wall goes: within the rebuild interval the old mesh stays, after it a new one.
    wall.set_active(false);
    frames(2);
    EXPECT_FALSE(Navigation::current()->reachable({0, 0, -10}, {0, 0, 10}));
    Time::advance(1.1);
    frames(1);
    ASSERT_NE(Navigation::current(), nullptr);
    EXPECT_TRUE(Navigation::current()->reachable({0, 0, -10}, {0, 0, 10}));
}

TEST_F(NavTest, NothingToWalkOnIsNoMeshWithAReason) {
    std::string why;
    EXPECT_EQ(NavMesh::build({}, {}, &why), nullptr);
    EXPECT_NE(why.find("nothing to walk on"), std::string::npos);
    // A wall alone (too steep everywhere, no top wide enough after the margin).
    std::vector<Vec3> wall = {{0, 0, 0}, {0, 3, 0}, {0, 0, 5}, {0, 3, 0}, {0, 3, 5}, {0, 0, 5}};
    EXPECT_EQ(NavMesh::build(wall, {}, &why), nullptr);
    NavSettings bad;
    bad.cell_size = 0;
    EXPECT_EQ(NavMesh::build(wall, bad, &why), nullptr);
    EXPECT_NE(why.find("settings"), std::string::npos);
    EXPECT_EQ(Navigation::current(), nullptr);  // an empty scene
}

// Terrain: the collider is Bullet's height field and agrees with the grid's own height look-up,
// and the navigation mesh covers gentle slopes but not steep ones.
TEST_F(NavTest, HeightFieldColliderMatchesItsHeightsAndSteepSlopesAreNotWalked) {
    auto field = std::make_shared<HeightField>();
    field->columns = 21;
    field->rows = 17;
    field->spacing = 2;
    field->heights.resize(21 * 17);
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 21; ++c) {
            float h = 0;
            if (c >= 14) h = static_cast<float>(c - 13) * 2.5f;  // a cliff-steep climb on the east
            else h = 0.3f * std::sin(static_cast<float>(c) * 0.9f) + 0.2f * std::cos(static_cast<float>(r) * 1.3f);
            field->heights[static_cast<size_t>(r * 21 + c)] = h;
        }
    GameObject& ground = scene->create_object("Terrain");
    ColliderData cd;
    cd.shape = ColliderShape::heightfield;
    cd.heights = field;
    ground.collider = cd;
    ground.transform().set_position({5, 1, -3});
    for (float x : {-18.3f, -7.1f, 0.2f, 3.9f, 11.7f, 16.4f})
        for (float z : {-14.9f, -2.2f, 5.5f, 13.1f}) {
            float h = 0;
            ASSERT_TRUE(field->height_at(x, z, h));
            RaycastHit hit;
            ASSERT_TRUE(Physics::raycast({x + 5, 100, z - 3}, {0, -1, 0}, 200, hit)) << x << "," << z;
            EXPECT_NEAR(hit.point.y, h + 1, 0.01f) << x << "," << z;
        }
    float h;
    EXPECT_FALSE(field->height_at(21, 0, h));
    const NavMesh* mp = nav();
    ASSERT_NE(mp, nullptr);
    const NavMesh& m = *mp;
    EXPECT_TRUE(m.reachable({5 - 15, 1, -3 - 10}, {5 + 2, 1, -3 + 10}));
    Vec3 p;
    EXPECT_FALSE(m.nearest_point({5 + 17, 1 + 10, -3}, p, 0.5f));  // on the 51 degree climb
}

}  // namespace
}  // namespace rb::test
