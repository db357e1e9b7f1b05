/*
 * Checks the buoyancy pipeline on hulls whose displaced volume can be worked out by hand. A Hull
 * caches its local triangles once. Placing it then moves them into the world and cuts them at the
 * water surface into wet and dry parts, and the forces are computed from those parts, so a test
 * has to place a hull before it asks for forces. The expected buoyancy is density times gravity
 * times submerged volume. Other cases cover input errors, array reuse, height lookups and the
 * direction and limit of drag.
 */
#include <gtest/gtest.h>

#include "WaterFixture.h"
#include "engine/core/ContentError.h"

namespace rb::test {
namespace {

// The tests lean on defaults: k_g equals the gravity Hull::forces() passes, and the default
// BuoyancySettings must keep a density of k_rho. Half a cubic metre under water then gives 1000 *
// 10 * 0.5 = 5000 N.
constexpr float k_rho = 1000, k_g = 10;

// The expected volumes use radius 0.5, hence 0.125 for its cube. The tolerance is a fraction of
// the volume, so 0.05 allows the sphere about 0.026 of its 0.524.
struct ShapeCase {
    MeshShape shape;
    float volume;
    float tolerance;  // faceting of round shapes
};

TEST(MeshTriangles, PrimitivesAreClosedOutwardSolidsOfTheirColliderSize) {
    const ShapeCase cases[] = {
        {MeshShape::box, 1.0f, 1e-5f},
        {MeshShape::sphere, 4.0f / 3 * k_pi * 0.125f, 0.05f},
        {MeshShape::cylinder, k_pi * 0.25f * 2, 0.03f},
        {MeshShape::capsule, k_pi * 0.25f * 1 + 4.0f / 3 * k_pi * 0.125f, 0.05f},
        {MeshShape::cone, k_pi * 0.25f / 3, 0.03f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        std::vector<Vec3> v = mesh_triangles(MeshData{c.shape, {}, {}, true});
        ASSERT_EQ(v.size() % 3, 0u);
        // The volume is signed, so triangles wound inward fail here even when the size is right.
        EXPECT_NEAR(signed_volume(v), c.volume, c.volume * c.tolerance);
        // Closed: the area vectors of a closed surface cancel.
        Vec3 sum;
        // The cross product is twice a triangle's area along its normal. One triangle missing from
        // the box would leave a sum of length 1.
        for (size_t i = 0; i < v.size(); i += 3) sum += cross(v[i + 1] - v[i], v[i + 2] - v[i]);
        EXPECT_LT(sum.length(), 1e-4f);
    }
    EXPECT_TRUE(mesh_triangles(MeshData{}).empty());
}

TEST(CacheTriangles, SizesTheArraysOnceAndTurnsAnInsideOutMeshOutward) {
    std::vector<Vec3> v = mesh_triangles(MeshData{MeshShape::box, {}, {}, true});
    // Swapping two corners reverses the winding, which turns the box's volume from +1 to -1.
    for (size_t i = 0; i < v.size(); i += 3) std::swap(v[i + 1], v[i + 2]);
    ASSERT_LT(signed_volume(v), 0);
    Hull h(v);
    ASSERT_EQ(h.local.size(), 12u);
    EXPECT_EQ(h.world.size(), 12u);
    // A flat cut leaves a triangle on one side and a quad, two triangles, on the other. Two slots
    // per source triangle, 2 * 12 = 24, are therefore enough for either side.
    EXPECT_EQ(h.wet.size(), 24u);
    EXPECT_EQ(h.dry.size(), 24u);
    // This test for outward works because the box is convex and centred on the origin.
    for (const WaterTriangle& t : h.local) EXPECT_GT(dot(t.normal, t.center), 0) << "normals point out of the hull";

    std::vector<WaterTriangle> a, b, c, d;
    EXPECT_THROW(cache_triangles({}, a, b, c, d), ContentError);
    EXPECT_THROW(cache_triangles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, a, b, c, d), ContentError) << "degenerate only";
}

struct Float {
    const char* what;
    Vec3 position;
    Quat rotation;
    float submerged;  // cubic metres of a unit cube below y = 0
};

TEST(SplitTriangles, PressureOnTheWetPartsAddsUpToTheDisplacedWater) {
    // Half the diagonal of a unit square, about 0.707, is the distance from the centre to the
    // lowest edge when the cube stands on edge. A centre at diag - 0.3 puts that edge at y = -0.3.
    const float diag = std::sqrt(2.0f) / 2;
    const Float cases[] = {
        {"half under", {0, 0, 0}, {}, 0.5f},
        {"a quarter under", {0, 0.25f, 0}, {}, 0.25f},
        {"fully under", {0, -3, 0}, {}, 1.0f},
        {"in the air", {0, 0.6f, 0}, {}, 0.0f},
        {"on edge, half under", {0, 0, 0}, Quat::angle_axis(45, {0, 0, 1}), 0.5f},
        // Diamond section: the part 0.3 below the lowest edge is a triangle of area 0.3^2.
        {"on edge, tip under", {0, diag - 0.3f, 0}, Quat::angle_axis(45, {0, 0, 1}), 0.09f},
        {"on a corner, half under", {0, 0, 0}, Quat::euler({35.26f, 45, 0}), 0.5f},
    };
    for (const Float& c : cases) {
        SCOPED_TRACE(c.what);
        Hull h(MeshShape::box);
        h.place(c.position, c.rotation);
        // The counts say how much of the fixed arrays is in use, so the area is summed up to them
        // and not to size().
        EXPECT_NEAR(h.area(h.wet, h.n_wet) + h.area(h.dry, h.n_dry), 6.0f, 1e-4f) << "cutting keeps every bit of hull";
        EXPECT_LE(h.n_wet, h.wet.size());
        EXPECT_LE(h.n_dry, h.dry.size());
        HullForces f = h.forces();
        EXPECT_NEAR(f.buoyancy.y, k_rho * k_g * c.submerged, 1.0f);
        EXPECT_NEAR(f.buoyancy.x, 0, 1.0f);
        EXPECT_NEAR(f.buoyancy.z, 0, 1.0f);
        EXPECT_EQ(f.drag, Vec3{}) << "nothing moves";
        for (uint32_t i = 0; i < h.n_wet; ++i) EXPECT_GE(h.wet[i].depth, 0);
    }
}

TEST(SplitTriangles, ScaleAndWavesShapeTheSubmergedPart) {
    Hull h(MeshShape::box);
    // A 4 x 1 x 2 raft, its middle 0.5 under; then a surface sloping up along x.
    h.place({0, 0, 0}, {}, {4, 1, 2});
    EXPECT_NEAR(h.forces().buoyancy.y, k_rho * k_g * 4.0f, 1.0f);
    // The surface is 0.2 higher at x = 2 and 0.2 lower at x = -2, which stays within the raft's
    // half height of 0.5. The wet volume is still 4 cubic metres.
    h.place({0, 0, 0}, {}, {4, 1, 2}, [](const Vec3& p) { return 0.1f * p.x; });
    HullForces f = h.forces();
    EXPECT_NEAR(f.buoyancy.y, k_rho * k_g * 4.0f, 40.0f) << "the slope adds as much as it takes";
    EXPECT_GT(f.torque.z, 0) << "the deeper +x end is pushed up";
}

TEST(SplitTriangles, ReusesItsArraysEveryStep) {
    Hull h(MeshShape::sphere);
    // A vector that reallocates moves its data, so unchanged pointers after the loop show that no
    // step grew an array.
    const WaterTriangle* wet = h.wet.data();
    const WaterTriangle* dry = h.dry.data();
    const WaterTriangle* world = h.world.data();
    // Height, rotation and wave all change from step to step, so the number of cut triangles
    // varies while the storage must not.
    for (int i = 0; i < 200; ++i)
        h.place({0, 0.01f * static_cast<float>(i % 50) - 0.25f, 0}, Quat::angle_axis(static_cast<float>(i), {1, 0, 1}),
                {1, 1, 1}, [i](const Vec3& p) { return 0.2f * std::sin(p.x * 3 + static_cast<float>(i)); });
    EXPECT_EQ(h.wet.data(), wet);
    EXPECT_EQ(h.dry.data(), dry);
    EXPECT_EQ(h.world.data(), world);
}

// A box's 12 triangles share 8 corners: each corner's height is asked for once a step, and
// every step asks again (the surface moves between steps, the hull may not).
TEST(SplitTriangles, AsksTheHeightOncePerCornerEachStep) {
    Hull h(MeshShape::box);
    int calls = 0;
    float level = 0;
    // Both counters are captured by reference, so setting level later changes the surface this
    // same function describes.
    auto water = [&](const Vec3& p) {
        ++calls;
        return level + 0.05f * p.x;
    };
    h.place({0, 0, 0}, Quat::angle_axis(20, {1, 0, 0}), {2, 1, 3}, water);
    EXPECT_EQ(calls, 8);
    const float half_wet = h.area(h.wet, h.n_wet);
    EXPECT_GT(half_wet, 0);
    EXPECT_GT(h.n_dry, 0u);

    // The same world triangles against a surface over the top: all wet, not last step's answer.
    calls = 0;
    level = 10;
    // Calling the split directly leaves the world triangles as they were, so a different result
    // can come only from the water.
    split_triangles(h.world, h.wet, h.dry, h.n_wet, h.n_dry, water);
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(h.n_dry, 0u);
    EXPECT_NEAR(h.area(h.wet, h.n_wet), 2 * (2 * 1 + 1 * 3 + 2 * 3), 1e-3f);

    // Back at the first surface: the first step's answer again.
    level = 0;
    split_triangles(h.world, h.wet, h.dry, h.n_wet, h.n_dry, water);
    EXPECT_FLOAT_EQ(h.area(h.wet, h.n_wet), half_wet);
}

TEST(ComputeForces, AHeeledRaftIsPushedUpright) {
    Hull h(MeshShape::box);
    const Quat heel = Quat::angle_axis(10, {0, 0, 1});  // raises the +x side
    // The ends shift by 2 * sin 10 = 0.35, more than the half height of 0.25. The +x end leaves
    // the water and the lift gathers on the -x side, which gives a negative torque about z.
    h.place({0, 0, 0}, heel, {4, 0.5f, 4});
    HullForces f = h.forces();
    EXPECT_LT(f.torque.z, 0) << "turns back about -z";
    EXPECT_NEAR(f.torque.x, 0, 1.0f);
}

TEST(ComputeForces, DragOpposesTheMotionAndAtMostStopsItInOneStep) {
    Hull h(MeshShape::box);
    h.place({0, 0, 0});
    BodyMotion sinking;
    sinking.velocity = {0, -2, 0};
    sinking.mass = 500;
    HullForces down = h.forces(sinking);
    EXPECT_GT(down.drag.y, 0);
    BodyMotion rising = sinking;
    rising.velocity = {0, 2, 0};
    EXPECT_LT(h.forces(rising).drag.y, 0);
    // The drag on the rising box is negative, so it is negated to compare sizes.
    EXPECT_GT(down.drag.y, -h.forces(rising).drag.y) << "the bottom pushing into the water meets more";

    BodyMotion light = sinking;
    light.mass = 0.01f;
    // The momentum is 0.01 * 2 = 0.02, so over a step of 0.02 s the drag may be at most 1 N.
    // Anything more would reverse the motion instead of stopping it. The factor 1.0001 leaves room
    // for rounding.
    HullForces f = h.forces(light, {}, k_g, 0.02f);
    EXPECT_GT(f.drag.y, 0);
    EXPECT_LE(f.drag.length() * 0.02f, light.mass * 2.0f * 1.0001f);
    EXPECT_NEAR(f.force.y, f.buoyancy.y + f.drag.y, 1e-3f);

    BodyMotion spinning;
    spinning.angular_velocity = {0, 3, 0};
    spinning.mass = 500;
    Hull raft(MeshShape::box);
    raft.place({0, 0, 0}, {}, {4, 1, 1});
    // Upright buoyancy has no torque about the vertical axis, so this one comes from drag alone.
    EXPECT_LT(raft.forces(spinning).torque.y, 0) << "the water slows a spin";
}

}  // namespace
}  // namespace rb::test
