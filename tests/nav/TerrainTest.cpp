// Terrain from a level file: its heights (list, hills, raised border) are the surface that
// rays and walkers meet, it is drawn in a few colour bands, it tells heights without a ray,
// and fields that make no grid say so and make no ground.
#include <gtest/gtest.h>


#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Terrain.h"
#include "tests/physics/PhysicsFixture.h"

namespace rb::test {
namespace {

class TerrainTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        register_engine_components();
        Navigation::reset();
    }
    void TearDown() override {
        Navigation::reset();
        PhysicsTest::TearDown();
    }
    Terrain* play(const std::string& terrain_fields) {
        std::string yaml = "format: 1\nobjects:\n  - name: Ground\n    position: [10, 2, 0]\n    components:\n"
                           "      - {class: Terrain, " + terrain_fields + "}\n";
        SceneBuild b(ContentRoot("."), "T", yaml, "t.yaml");
        while (!b.step(1 << 20)) {
        }
        for (const auto& e : b.errors()) ADD_FAILURE() << e.message;
        auto s = b.take();
        if (!s) return nullptr;
        Engine::get().set_scene(std::move(s));
        scene = Engine::get().scene();
        frames(1);
        return scene->find_path("/Ground")->get_component<Terrain>();
    }
};

TEST_F(TerrainTest, HillsAndBorderAreTheGroundThatRaysMeet) {
    Terrain* t = play("width: 80, length: 60, spacing: 2, hills: [[-20, 10, 6], [15, -10, -2]], hill_radius: 12, "
                      "edge_rise: 8, edge_width: 10");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->field());
    EXPECT_EQ(t->field()->columns, 41);
    EXPECT_EQ(t->field()->rows, 31);
    float h = 0;
    // The middle is flat at the object's height, the hill's top 6 m up, the dip 2 m down, the
    // border 8 m up.
    struct Case {
        Vec3 at;
        float height;
    };
    for (Case c : {Case{{10, 0, 0}, 2}, Case{{-10, 0, 10}, 8}, Case{{25, 0, -10}, 0}, Case{{49.5f, 0, 0}, 10}}) {
        ASSERT_TRUE(Terrain::ground_height(*scene, c.at, h)) << c.at.x;
        EXPECT_NEAR(h, c.height, 0.3f) << c.at.x << "," << c.at.z;
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({c.at.x, 50, c.at.z}, {0, -1, 0}, 100, hit));
        EXPECT_NEAR(hit.point.y, h, 0.01f);
    }
    EXPECT_FALSE(Terrain::ground_height(*scene, {60, 0, 0}, h));  // beyond the grid
    // Drawn as a few bands, one colour each, together the whole surface.
    size_t triangles = 0, bands = 0;
    for (GameObject* c : scene->find_path("/Ground")->children()) {
        ASSERT_TRUE(c->mesh);
        triangles += c->mesh->vertices.size() / 3;
        ++bands;
    }
    EXPECT_EQ(triangles, 40u * 30u * 2u);
    EXPECT_LE(bands, 7u);
    EXPECT_GE(bands, 3u);
}

TEST_F(TerrainTest, GentleSlopesAreWalkedAndTheRaisedBorderIsNot) {
    play("width: 80, length: 80, spacing: 2, hills: [[0, 0, 3]], hill_radius: 20, edge_rise: 12, edge_width: 6");
    const NavMesh* m = Navigation::rebuild();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->reachable({-5, 2, 25}, {10, 5, 0}));  // up the hill (under 15 degrees)
    Vec3 p;
    EXPECT_FALSE(m->nearest_point({10 + 38, 2 + 9, 0}, p, 0.5f));  // the border climbs at over 60 degrees
}

TEST_F(TerrainTest, FieldsThatMakeNoGridMakeNoGroundAndSaySo) {
    for (const char* fields : {"spacing: 0", "width: 8, length: 8, spacing: 4, heights: [1, 2, 3]", "width: -5"}) {
        SCOPED_TRACE(fields);
        Log::clear();
        Terrain* t = play(fields);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->field());
        EXPECT_FALSE(scene->find_path("/Ground")->collider);
        bool said = false;
        for (const LogLine& l : Log::lines()) said |= l.text.find("Terrain: ") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

}  // namespace
}  // namespace rb::test
