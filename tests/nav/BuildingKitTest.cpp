// The building kit's prefabs as a level uses them: each loads and stands on the 1 m grid
// with colliders where walkers meet it, a room is entered through its door, stairs and a
// tower's platform are (or are not) reached on foot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/nav/Cover.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneFile.h"
#include "tests/physics/PhysicsFixture.h"

namespace rb::test {
namespace {

class BuildingKit : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        register_engine_components();
        register_nav_components();
        Navigation::reset();
    }
    void TearDown() override {
        Navigation::reset();
        PhysicsTest::TearDown();
    }
    ContentRoot root{std::string(std::getenv("RB_SOURCE_DIR") ? std::getenv("RB_SOURCE_DIR") : ".") + "/content"};

    // A 60 x 60 m ground with the given objects on it, running.
    void play(const std::string& objects) {
        std::string yaml = "format: 1\nobjects:\n"
                           "  - {name: Ground, position: [0, -0.5, 0], scale: [60, 1, 60], collider: {shape: box}}\n" +
                           objects;
        SceneBuild b(root, "Kit", yaml, "kit.yaml");
        while (!b.step(1 << 20)) {
        }
        for (const auto& e : b.errors()) ADD_FAILURE() << e.file << ":" << e.line << ": " << e.message;
        auto s = b.take();
        ASSERT_NE(s, nullptr);
        Engine::get().set_scene(std::move(s));
        scene = Engine::get().scene();
        frames(1);
    }
};

TEST_F(BuildingKit, EveryPieceLoadsWithCollidersOnTheGrid) {
    const char* pieces[] = {"KitWall", "KitWallDoor", "KitWallWindow", "KitFloor", "KitRoof", "KitStairs", "KitRamp",
                            "KitWatchTower", "KitFence", "KitGate", "KitSandbags", "KitContainer", "KitTent",
                            "KitBunker", "KitCrate", "KitBarrel", "KitRock", "KitTree", "KitRoom"};
    std::string objects;
    int i = 0;
    for (const char* p : pieces)
        objects += "  - {prefab: " + std::string(p) + ", name: P" + std::to_string(i) + ", position: [" +
                   std::to_string(-24 + 10 * (i % 6)) + ", 0, " + std::to_string(-20 + 10 * (i / 6)) + "]}\n", ++i;
    objects += "  - {prefab: KitBush, name: Bush}\n  - {prefab: KitRoad, name: Road, position: [0, 0, 25]}\n";
    play(objects);
    for (int k = 0; k < i; ++k) {
        GameObject* o = scene->find_path("/P" + std::to_string(k));
        ASSERT_NE(o, nullptr) << pieces[k];
        // Its colliders' boxes, together: nothing sunk deep into the ground, something above it.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        bool any = false;
        std::vector<GameObject*> todo{o};
        while (!todo.empty()) {
            GameObject* g = todo.back();
            todo.pop_back();
            Vec3 a, b;
            if (Physics::collider_bounds(*g, a, b)) {
                any = true;
                lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
                hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
            }
            for (GameObject* c : g->children()) todo.push_back(c);
        }
        ASSERT_TRUE(any) << pieces[k];
        EXPECT_GT(lo.y, -0.45f) << pieces[k];  // the rock sits a little sunk
        EXPECT_GT(hi.y, 0.15f) << pieces[k];
    }
}

// The vehicles the missions name, each placed in one line: solid where the model is seen
// (a walker or a shot meets the hull), and nowhere beyond it (no wall of air beside it).
TEST_F(BuildingKit, VehiclesArePlacedInOneLineAndAreSolidWhereTheyAreSeen) {
    const char* vehicles[] = {"Tank", "Helicopter", "MissileTruck", "WeaponTruck", "Jeep", "Car", "Aircraft", "PatrolBoat"};
    std::string objects;
    int i = 0;
    for (const char* v : vehicles)
        objects += "  - {prefab: " + std::string(v) + ", name: V" + std::to_string(i) + ", position: [" +
                   std::to_string(-21 + 14 * (i % 4)) + ", 0, " + std::to_string(-12 + 24 * (i / 4)) + "]}\n", ++i;
    play(objects);
    for (int k = 0; k < i; ++k) {
        std::string path = "/V" + std::to_string(k);
        GameObject* o = scene->find_path(path);
        GameObject* look = scene->find_path(path + "/Look");
        ASSERT_TRUE(o && look && look->mesh && look->mesh->model) << vehicles[k];
        Vec3 at = o->transform().position();
        Vec3 lo = look->mesh->model->min + at, hi = look->mesh->model->max + at;
        std::vector<GameObject*> parts = o->children();
        parts.push_back(o);
        for (GameObject* g : parts) {
            Vec3 a, b;
            if (!Physics::collider_bounds(*g, a, b)) continue;
            EXPECT_TRUE(a.x > lo.x - 0.3f && a.y > lo.y - 0.3f && a.z > lo.z - 0.3f && b.x < hi.x + 0.3f &&
                        b.y < hi.y + 0.3f && b.z < hi.z + 0.3f)
                << vehicles[k] << "/" << g->name() << " is solid beyond its model";
        }
        // A shot along the ground at its middle stops at its side; one from above, on its top.
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({at.x - 6.9f, 0.8f, at.z}, {1, 0, 0}, 14, hit)) << vehicles[k];
        EXPECT_EQ(hit.object, o) << vehicles[k];
        EXPECT_LT(hit.point.x, at.x - 0.5f) << vehicles[k];
        ASSERT_TRUE(Physics::raycast({at.x, 10, at.z}, {0, -1, 0}, 20, hit)) << vehicles[k];
        EXPECT_EQ(hit.object, o) << vehicles[k];
        EXPECT_GT(hit.point.y, 0.4f * (hi.y - at.y)) << vehicles[k];
    }
}

TEST_F(BuildingKit, TheRoomIsEnteredThroughItsDoorAndStairsAreClimbed) {
    play("  - {prefab: KitRoom, name: Room}\n"
         "  - {prefab: KitBunker, name: Bunker, position: [12, 0, 0]}\n"
         "  - {prefab: KitStairs, name: Stairs, position: [-12, 0, -4]}\n"
         "  - {name: Landing, position: [-12, 1.5, 5.5], scale: [4, 3, 4], collider: {shape: box}}\n"
         "  - {prefab: KitWatchTower, name: Tower, position: [0, 0, 15]}\n");
    const NavMesh* m = Navigation::rebuild();
    ASSERT_NE(m, nullptr);
    const Vec3 outside{0, 0, -8};
    Vec3 inside = scene->find_path("/Room/Inside")->transform().position();
    EXPECT_TRUE(m->reachable(outside, inside));
    // The way in bends through the door in the south wall, not the window in the north.
    std::vector<Vec3> path;
    ASSERT_TRUE(m->find_path({0, 0, 8}, inside, path));
    bool by_door = false;
    for (const Vec3& p : path) by_door |= std::fabs(p.x) < 0.7f && std::fabs(p.z + 2.1f) < 0.6f;
    EXPECT_TRUE(by_door);
    EXPECT_TRUE(m->reachable(outside, {12, 0, 0}));            // the bunker's floor
    EXPECT_TRUE(m->reachable(outside, {-12, 3, 5.5f}));        // the landing at the stairs' top
    Vec3 post = scene->find_path("/Tower/Post")->transform().position();
    Vec3 on;
    ASSERT_TRUE(m->nearest_point(post, on));                   // a sniper can stand there...
    EXPECT_NEAR(on.y, 5.2f, 0.3f);
    EXPECT_FALSE(m->reachable(outside, post));                 // ...but nobody walks up a ladder
}

}  // namespace
}  // namespace rb::test
