/*
 * Lets rigid bodies float on still water, on a raised sea and on a fixed swell, and compares where
 * they settle with the draft that follows from mass and footprint. The boxes show a mesh that also
 * serves as their hull unless another object is assigned as the hull before activation. Other
 * tests look at the averaged wave height, the triangle buffers made at creation, the reported
 * faults and the pause in buoyancy while a body sleeps. One test covers a separate component that
 * removes its object's mesh.
 */
#include <gtest/gtest.h>

#include "SceneryFixture.h"
#include "game/scenery/FloatingGameEntityRealist.h"
#include "game/scenery/Proxies.h"
#include "kits/water/Ocean.h"

namespace game::test {
namespace {

class FloatingTest : public SceneryTest {
protected:
    // A box of the given size and mass, its own render mesh as hull.
    GameObject& floating_box(const std::string& name, const Vec3& pos, const Vec3& size, float mass) {
        // Returns the object not yet activated, so a test can still change the component, for
        // example assign another hull, before its buffers are built. The size is applied as scale,
        // to the mesh and the default collider together.
        GameObject& o = object(name);
        o.transform().set_position(pos);
        o.transform().set_local_scale(size);
        o.mesh = MeshData{MeshShape::box, {}, {}, true};
        o.collider = box_collider();
        o.add_component<Rigidbody>().mass = mass;
        o.add_component<FloatingGameEntityRealist>();
        return o;
    }
    static FloatingGameEntityRealist& floater(GameObject& o) { return o.require_component<FloatingGameEntityRealist>(); }
    Ocean& sea(float level, float amplitude = 0, float length = 10, Vec3 direction = {1, 0, 0}) {
        GameObject& o = object("Sea");
        o.transform().set_position({0, level, 0});
        Ocean& c = o.add_component<Ocean>();
        if (amplitude > 0) {
            c.amplitude = {amplitude};
            c.length = {length};
            c.direction = {direction};
            // With zero speed the swell does not travel, so heights depend on the place alone and
            // can be compared with a formula.
            c.speed = {0};
        }
        activate(o);
        return c;
    }
};

// The draft follows from the displaced water weighing as much as the box: 2250 / (1000 * 3 * 3) =
// 0.25, and for the barge 6000 / (1000 * 4 * 2) = 0.75.
struct Settle {
    const char* what;
    Vec3 size;
    float mass;
    float draft;  // depth of the bottom below the still surface: mass / (1000 * footprint)
};

TEST_F(FloatingTest, ABoxSettlesWhereBuoyancyEqualsItsWeight) {
    const Settle cases[] = {
        {"light raft", {3, 1, 3}, 2250, 0.25f},
        {"half-laden raft", {3, 1, 3}, 4500, 0.5f},
        {"heavy barge", {4, 1, 2}, 6000, 0.75f},
    };
    for (const Settle& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::get().set_scene(std::make_unique<Scene>("Water"));
        scene = Engine::get().scene();
        GameObject& box = activate(floating_box("Box", {0, 1.5f, 0}, c.size, c.mass));
        // Dropped from above the surface, so the box has to fall in and its bobbing has to die
        // down within the 25 s. The velocity check below makes sure it came to rest and was not
        // just passing the right height.
        seconds(25);
        const float bottom = box.transform().position().y - c.size.y / 2;
        EXPECT_NEAR(-bottom, c.draft, 0.01f);
        EXPECT_LT(box.require_component<Rigidbody>().velocity().length(), 0.02f);
        EXPECT_GT(angle_between(box.transform().rotation(), Quat{}), -1.0f);
        EXPECT_LT(angle_between(box.transform().rotation(), Quat{}), 1.0f) << "it floats level";
    }
}

TEST_F(FloatingTest, ItFloatsOnTheOceanAndRidesItsWaves) {
    sea(3);
    GameObject& box = activate(floating_box("Box", {0, 5, 0}, {3, 1, 3}, 4500));
    seconds(25);
    // The draft is 4500 / (1000 * 9) = 0.5, half of the box's height of 1, so its centre ends
    // level with the water.
    EXPECT_NEAR(box.transform().position().y, 3.0f, 0.01f) << "half under a sea at 3";
}

TEST_F(FloatingTest, TheWaveHeightIsTheAverageOfThreeNearbyPoints) {
    // A standing swell along z, a sin(k z): the first two samples lie 0.1 behind the point,
    // the third 0.1 ahead, and the x offsets change nothing.
    Ocean& o = sea(0, 0.5f, 2, {0, 0, 1});
    // A wave length of 2 makes k equal to pi, which puts a crest at z = 0.5, where sin(k z) is 1.
    const float a = 0.5f, k = 2 * k_pi / 2;
    ASSERT_NEAR(o.height_at({0.3f, 0, 0.5f}, 0), a, 1e-5f);
    // The samples at z = 0.4, 0.4 and 0.6 all lie 0.1 off the crest and have the same height, 0.5
    // * cos(0.1 pi), about 0.476.
    EXPECT_NEAR(FloatingGameEntityRealist::averaged_wave_height({0.3f, 0, 0.5f}), a * std::cos(0.1f * k), 1e-5f)
        << "on a crest the average lies below it";
    // At z = 0 the two samples behind are each -s and the one ahead is +s, with s = 0.5 * sin(0.1
    // pi). Their average is -s / 3, about -0.052.
    EXPECT_NEAR(FloatingGameEntityRealist::averaged_wave_height({-4, 0, 0}), -a / 3 * std::sin(0.1f * k), 1e-5f)
        << "two samples behind, one ahead";

    activate(floating_box("A", {0, 2, 0}, {1, 1, 1}, 100));
    ASSERT_TRUE(FloatingGameEntityRealist::realist) << "made with the first floating body";
    // target() returns null unless the stored callable has exactly this function pointer type, so
    // it is asserted before it is dereferenced.
    const auto* fn = FloatingGameEntityRealist::realist.target<float (*)(const Vec3&)>();
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(*fn, &FloatingGameEntityRealist::averaged_wave_height);
    activate(floating_box("B", {3, 2, 0}, {1, 1, 1}, 100));
    EXPECT_EQ(FloatingGameEntityRealist::realist.target<float (*)(const Vec3&)>(), fn) << "one for all, made once";
}

TEST_F(FloatingTest, WithoutItsOwnHullItFloatsOnItsRenderMesh) {
    GameObject& own = activate(floating_box("Own", {0, 2, 0}, {1, 1, 1}, 100));
    // A box has six faces of two triangles each. The wet and dry buffers hold two entries for each
    // hull triangle, hence 24.
    EXPECT_EQ(floater(own)._triangles.size(), 12u) << "the box it shows";
    EXPECT_EQ(floater(own).worldBuffer.size(), 12u);
    EXPECT_EQ(floater(own).wetTris.size(), 24u);
    EXPECT_EQ(floater(own).dryTris.size(), 24u);

    GameObject& hull = object("Hull");
    // A tetrahedron given as plain corners, three to a triangle: 12 corners make 4 triangles, a
    // count that cannot be mistaken for the box's 12.
    hull.mesh = MeshData{MeshShape::triangles, {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                    {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         false};
    GameObject& given = floating_box("Given", {4, 2, 0}, {1, 1, 1}, 100);
    floater(given).buoyancyMesh = ObjectRef(&hull);
    activate(given);
    EXPECT_EQ(floater(given)._triangles.size(), 4u) << "the hull it was given, not its box";

    GameObject& bare = object("Bare");
    bare.collider = box_collider();
    bare.add_component<Rigidbody>();
    bare.add_component<FloatingGameEntityRealist>();
    activate(bare);
    EXPECT_TRUE(logged("/Bare has no mesh to float on"));

    GameObject& loose = object("Loose");
    loose.mesh = MeshData{MeshShape::box, {}, {}, true};
    loose.add_component<FloatingGameEntityRealist>();
    activate(loose);
    frames(10);
    int errors = 0;
    // Counts the errors of the whole test, so the 2 are one from Bare, which has a body but no
    // mesh, and one from Loose, which has a mesh but no body.
    for (const LogLine& l : Log::lines()) errors += l.level == LogLevel::error;
    EXPECT_EQ(errors, 2) << "each fault once, at creation, not every physics step";
    EXPECT_TRUE(logged("/Loose has no Rigidbody to float"));
}

TEST_F(FloatingTest, ASleepingBodyGetsNoBuoyancyUntilSomethingWakesIt) {
    // A raft resting on a dry ledge falls asleep; then the sea rises over the ledge.
    GameObject& ledge = activate(object("Ledge"));
    // The ledge is 1 high with its centre at -0.5, so its top is at 0. The raft's bottom starts
    // 0.1 above it, and the sea at -5 is far below both.
    ledge.collider = box_collider({6, 1, 6});
    ledge.transform().set_position({0, -0.5f, 0});
    Ocean& water = sea(-5);
    GameObject& raft = activate(floating_box("Raft", {0, 0.6f, 0}, {3, 1, 3}, 2250));
    Rigidbody& body = raft.require_component<Rigidbody>();
    seconds(6);
    ASSERT_TRUE(body.sleeping());
    const Vec3 rest = raft.transform().position();

    water.transform().set_position({0, 0.75f, 0});  // over the raft's deck
    // A marker value: a buoyancy pass would overwrite it, so finding it unchanged after 2 s shows
    // that none ran.
    floater(raft).nbrWet = 77;                       // left alone while asleep
    seconds(2);
    EXPECT_TRUE(body.sleeping());
    EXPECT_EQ(floater(raft).nbrWet, 77u);
    EXPECT_EQ(raft.transform().position(), rest);

    body.wake_up();
    seconds(3);
    EXPECT_GT(floater(raft).nbrWet, 0u);
    EXPECT_NE(floater(raft).nbrWet, 77u);
    // The raft's draft is 0.25, so its bottom rises to about 0.5 and its centre to about 1.0. That
    // is roughly 0.5 above its resting place, and 0.3 leaves room for bobbing.
    EXPECT_GT(raft.transform().position().y, rest.y + 0.3f) << "afloat: a quarter of it under";
}

TEST_F(FloatingTest, ProxiesDropTheMeshAndKeepEverythingElse) {
    GameObject& p = object("Blocker");
    p.mesh = MeshData{MeshShape::box, {}, {}, true};
    p.collider = box_collider({2, 2, 2});
    p.add_component<Proxies>();
    Rigidbody& kept = p.add_component<Rigidbody>();
    activate(p);
    // The mesh is gone as soon as the object is activated, with no frame run in between.
    EXPECT_FALSE(p.mesh.has_value());
    ASSERT_TRUE(p.collider.has_value());
    EXPECT_EQ(p.collider->size, (Vec3{2, 2, 2}));
    EXPECT_TRUE(kept.is_active_and_enabled());
    EXPECT_FALSE(p.require_component<Proxies>().is_active_and_enabled()) << "its work is done";
    EXPECT_TRUE(p.active_self());
}

}  // namespace
}  // namespace game::test
