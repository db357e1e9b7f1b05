// Ray casts, sphere overlaps and capsule sweeps, against colliders as code leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "PhysicsFixture.h"
#include "engine/core/HeightField.h"

namespace rb::test {
namespace {

// The shared ray starts at z = -10, so a unit box centred on the origin, whose front face is at z
// = -0.5, is hit at distance 9.5. The expected distances of the tests that use it follow from that
// start.
class Queries : public PhysicsTest {
protected:
    // A ray along +z from z = -10 on the x = y = 0 line.
    static bool ray_z(RaycastHit& hit, uint32_t mask = k_all_layers, bool triggers = false, float reach = 100) {
        return Physics::raycast({0, 0, -10}, {0, 0, 1}, reach, hit, mask, triggers);
    }
};

struct RayCase {
    const char* what;
    uint32_t mask;
    bool triggers;
    float reach;
    const char* want;  // null: no hit
    float distance;
};

class RayCases : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCases, NearestHitOnTheLayersAsked) {
    const RayCase& c = GetParam();
    // Each front face is half a unit before its centre, so Glass is met at distance 3.5, Zone at
    // 6.5, Near at 9.5 and Far at 14.5. The name that comes back tells which boxes were passed
    // over.
    box("Glass", {0, 0, -6}).collider->layer = k_layer_ignore_raycast;
    box("Zone", {0, 0, -3}, {1, 1, 1}, true);
    box("Near", {0, 0, 0}).set_tag("Wall");
    box("Far", {0, 0, 5}).collider->layer = 3;
    RaycastHit hit;
    bool got = ray_z(hit, c.mask, c.triggers, c.reach);
    if (!c.want) {
        EXPECT_FALSE(got) << c.what << ": hit " << (got ? hit.object->name() : "");
        return;
    }
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(hit.object->name(), c.want) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.point.z, -10 + c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f) << c.what;
}

// `~1u` clears bit 0 and so drops Near, which leaves Far on layer 3. A reach of 9 ends at z = -1,
// half a unit short of Near's face. The last case asks for Glass's layer alone, with triggers on,
// and still expects nothing.
INSTANTIATE_TEST_SUITE_P(
    Layers, RayCases,
    ::testing::Values(RayCase{"triggers and the ignore-raycast layer are passed", k_all_layers, false, 100, "Near", 9.5f},
                      RayCase{"triggers when asked", k_all_layers, true, 100, "Zone", 6.5f},
                      RayCase{"layer 0 masked out", ~1u, false, 100, "Far", 14.5f},
                      RayCase{"only layer 0, out of reach", 1u, false, 9, nullptr, 0},
                      RayCase{"layer 2 even when asked for", 1u << 2, true, 100, nullptr, 0}),
    [](const ::testing::TestParamInfo<RayCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(Queries, RayHitCarriesTheObjectAndSkipsWhatItStartsIn) {
    box("Near", {0, 0, 0}).set_tag("Wall");
    box("Far", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(ray_z(hit));
    EXPECT_EQ(hit.object->tag(), "Wall");
    // The ray starts at the centre of Near. Far's face is at z = 4.5, so the distance of 4.5 is in
    // world units; counted in lengths of the direction, which is three units long, it would be
    // 1.5.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 3}, 100, hit)) << "direction need not be unit length";
    EXPECT_EQ(hit.object->name(), "Far") << "a ray starting inside a collider passes out of it";
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(Physics::raycast({0, 0, -10}, {0, 0, 0}, 100, hit)) << "no direction, no hit";
    EXPECT_FALSE(Physics::raycast({0, 0, -10}, {0, 0, 1}, -1, hit));
}

// A ray that passes through what it is told to ignore (a character looking out of its own
// body): its own parts, however many lie along the way, are passed, and what lies beyond
// them is hit where it is; without `ignore` the first own part is hit.
TEST_F(Queries, RayIgnoringAnObjectPassesEveryPartOfIt) {
    GameObject& self = scene->create_object("Self");
    GameObject* part3 = nullptr;
    // Six children of Self stand one unit apart from z = -8 to z = -3 without touching, so the ray
    // has to pass six separate colliders before it gets to Other.
    for (int i = 0; i < 6; ++i) {
        GameObject& part = scene->create_object("Part" + std::to_string(i), &self);
        part.collider = ColliderData{};
        part.collider->shape = i % 2 ? ColliderShape::sphere : ColliderShape::box;
        part.collider->radius = 0.3f;
        part.transform().set_position({0, 0, -8.0f + static_cast<float>(i)});
        if (i == 3) part3 = &part;
    }
    box("Other", {0, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.object->name(), "Part0");
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 100, hit, k_all_layers, false, &self));
    EXPECT_EQ(hit.object->name(), "Other");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_FALSE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 9, hit, k_all_layers, false, &self)) << "out of reach";
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 100, hit, k_all_layers, false, part3))
        << "an ignored part alone";
    EXPECT_EQ(hit.object->name(), "Part0");
}

// The ground ray finds the piece the plain downward ray finds, within a centimetre of it
// (Bullet's own test is that far off on small boxes and balls), and where it is exact: on a
// box's face, on the ball, and on a height field as that is (Bullet's test there too). Where
// nothing is below, or only beyond its reach, or only a trigger, it finds nothing; a piece
// it starts inside is passed.
TEST_F(Queries, GroundRayFindsTheSurfaceBelowExactly) {
    // The top of Ground is at y = -0.05 + 0.05 = 0 and it reaches 20 units to each side, so it
    // lies under every ray of the random loop.
    box("Ground", {0, -0.05f, 0}, {40, 0.1f, 40});
    box("Kerb", {3, 0.1f, 0}, {1, 0.2f, 4});
    GameObject& ramp = box("Ramp", {-4, 0.3f, 4}, {3, 0.2f, 3});
    ramp.transform().set_euler_angles({12, 30, 0});
    sphere("Ball", {4, 0.2f, -4}, 0.8f);
    box("Zone", {-4, 0.5f, -4}, {2, 1, 2}, true);
    GameObject& hill = scene->create_object("Hill");
    auto field = std::make_shared<HeightField>();
    field->columns = field->rows = 5;
    field->spacing = 1;
    // `i % 5` is the column and `i / 5` the row. Heights go from 0.2 to 0.2 + 0.4 + 0.2 = 0.8 with
    // a different slope along each axis, so swapped axes would give another surface.
    for (int i = 0; i < 25; ++i) field->heights.push_back(0.2f + 0.1f * static_cast<float>(i % 5) + 0.05f * static_cast<float>(i / 5));
    ColliderData c;
    c.shape = ColliderShape::heightfield;
    c.heights = field;
    hill.collider = c;
    hill.transform().set_position({0, 0, 10});
    Physics::sync_transforms();
    // How far a point lies off the surface of what it hit.
    auto off = [&](const GameObject& o, const Vec3& p) {
        if (o.name() == "Ball") return std::fabs(distance(p, o.transform().position()) - 0.8f);
        if (o.name() == "Hill") {
            float h = 0;
            EXPECT_TRUE(field->height_at(p.x, p.z - 10, h));
            return std::fabs(p.y - h);
        }
        const Vec3 l = o.transform().inverse_transform_point(p);  // unit box, scaled by its size
        const Vec3 half = Vec3::scale(o.collider->size, {0.5f, 0.5f, 0.5f});
        // `outside` is how far the point lies beyond the box on its worst axis, `nearest_face` how
        // far it is from the closest face plane; the larger is zero only on the surface. With the
        // ramp's half size of (1.5, 0.1, 1.5), the local point (2, 0.1, 0) gives 0.5 and 0, so 0.5
        // off, and (0, 0.05, 0) gives 0 and 0.05, so 0.05 off.
        float outside = 0, nearest_face = 1e9f;
        for (int a = 0; a < 3; ++a) {
            const float v = std::fabs(a == 0 ? l.x : a == 1 ? l.y : l.z), h = a == 0 ? half.x : a == 1 ? half.y : half.z;
            outside = std::max(outside, v - h);
            nearest_face = std::min(nearest_face, std::fabs(v - h));
        }
        return std::max(outside, nearest_face);
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-7, 13);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // The start height of 1.5 is above every solid piece, the highest being Ball with its top
        // at 0.2 + 0.8 = 1. A reach of 2 goes down to y = -0.5, past the top of Ground.
        const Vec3 from{u(rng) * 0.6f, 1.5f, u(rng)};
        RaycastHit a, b;
        const bool ga = Physics::raycast(from, {0, -1, 0}, 2, a), gb = Physics::ground_ray(from, 2, b);
        ASSERT_EQ(ga, gb) << from.x << ", " << from.z;
        if (!ga) continue;
        ++hits;
        ASSERT_EQ(a.object, b.object) << from.x << ", " << from.z;
        EXPECT_LT(off(*b.object, b.point), 2e-4f) << b.object->name() << " at " << from.x << ", " << from.z;
        EXPECT_NEAR(a.point.y, b.point.y, 1e-2f) << a.object->name();
        EXPECT_NEAR(b.distance, from.y - b.point.y, 1e-4f);
        EXPECT_GT(dot(a.normal, b.normal), 0.99f) << a.object->name();
    }
    // Rounds in which both rays miss are skipped above, so the count makes sure that the
    // comparisons really ran.
    EXPECT_GT(hits, 1900);
    RaycastHit hit;
    EXPECT_FALSE(Physics::ground_ray({30, 1, 30}, 5, hit)) << "nothing below";
    EXPECT_FALSE(Physics::ground_ray({0, 3, 0}, 1, hit)) << "out of reach";
    EXPECT_FALSE(Physics::ground_ray({0, -0.05f, 0}, 1, hit)) << "starts inside the ground: passes out of it";
    ASSERT_TRUE(Physics::ground_ray({-4, 2, -4}, 3, hit));
    EXPECT_EQ(hit.object->name(), "Ground") << "through the trigger";
}

// Rays from all round at a turned torso-sized box, a sweep of it each time: a reported hit
// lies on the box, not on the plane of one of its faces a metre away from it, and a hit
// is reported for a ray through its middle.
TEST_F(Queries, RayHitsLieOnWhatTheyHit) {
    GameObject& b = box("Torso", {0, 0, 0}, {0.5f, 0.6f, 0.3f});
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    int hits = 0, off = 0, through = 0, through_hit = 0;
    for (int i = 0; i < 4000; ++i) {
        b.transform().set_position({5 * u(rng), 1.2f, 5 * u(rng)});
        b.transform().set_euler_angles({0, 180 * u(rng), 0});
        // The box moves many times within one frame. Without this call the rays would test it
        // where an earlier round left it.
        Physics::sync_transforms();
        const Vec3 from{20 * u(rng), 1 + 0.6f * u(rng), 20 * u(rng)}, to{20 * u(rng), 1 + 0.6f * u(rng), 20 * u(rng)};
        RaycastHit hit;
        if (Physics::raycast(from, to - from, distance(from, to), hit)) {
            ++hits;
            const Vec3 local = b.transform().inverse_transform_point(hit.point);
            // Half the box is (0.25, 0.3, 0.15), so the limits allow 0.05 more on each axis.
            // Measuring in the box's own space keeps the check independent of its turn.
            if (std::fabs(local.x) > 0.3f || std::fabs(local.y) > 0.35f || std::fabs(local.z) > 0.2f) ++off;
        }
        // And one straight at its centre.
        const Vec3 centre = b.transform().position();
        through += 1;
        // A start and a centre are at most 25 units apart on x and on z, about 35.4 in all, so a
        // reach of 40 is enough. `&&` keeps `hit.object` from being read after a miss.
        through_hit += Physics::raycast(from, centre - from, 40, hit) && hit.object == &b;
    }
    EXPECT_GT(hits, 20) << "the sweep crosses the box often enough to tell";
    EXPECT_EQ(off, 0) << "of " << hits << " hits";
    EXPECT_EQ(through_hit, through);
}

// `build` gets the scene as an argument because the cases are made before a test has run its SetUp
// and has a scene.
struct ShapeCase {
    const char* what;
    std::function<void(Scene&)> build;
    Vec3 origin, direction;
    float distance;
};

class ShapeCases : public Queries, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeCases, CollidersHaveTheirScaledShape) {
    const ShapeCase& c = GetParam();
    c.build(*scene);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(c.origin, c.direction, 100, hit)) << c.what;
    EXPECT_EQ(hit.object->name(), "Target") << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.what;
}

// Leaves all but the shape at its default. The cases count on a box of size 1, a radius of 0.5 and
// a capsule height of 2.
ColliderData collider(ColliderShape shape) {
    ColliderData c;
    c.shape = shape;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeCases,
    ::testing::Values(
        ShapeCase{"box scaled by 2",
                  [](Scene& s) {
                      GameObject& o = s.create_object("Target");
                      o.collider = collider(ColliderShape::box);
                      o.transform().set_local_scale({2, 2, 2});
                  },
                  {0, 0, -10}, {0, 0, 1}, 9.0f},
        ShapeCase{"box under a scaled parent",
                  [](Scene& s) {
                      // Only the parent is scaled. Its z scale of 3 makes the child's half depth
                      // 1.5, so the face is at z = -1.5.
                      GameObject& p = s.create_object("Parent");
                      p.transform().set_local_scale({1, 1, 3});
                      GameObject& o = s.create_object("Target", &p);
                      o.collider = collider(ColliderShape::box);
                  },
                  {0, 0, -10}, {0, 0, 1}, 8.5f},
        ShapeCase{"box with its centre moved",
                  [](Scene& s) {
                      GameObject& o = s.create_object("Target");
                      o.collider = collider(ColliderShape::box);
                      o.collider->center = {0, 0, -1};
                  },
                  {0, 0, -10}, {0, 0, 1}, 8.5f},
        ShapeCase{"box turned 45 degrees",
                  [](Scene& s) {
                      // Turned like this the box shows the ray an upright edge, half a diagonal or
                      // about 0.707 before the centre, so the hit comes at about 9.293.
                      GameObject& o = s.create_object("Target");
                      o.collider = collider(ColliderShape::box);
                      o.transform().set_euler_angles({0, 45, 0});
                  },
                  {0, 0, -10}, {0, 0, 1}, 10 - std::sqrt(0.5f)},
        ShapeCase{"sphere scaled by its largest axis",
                  [](Scene& s) {
                      // The y scale of 3 sets the radius to 1.5 in all directions. A shape
                      // stretched along y alone would be met at 9.5 on this ray.
                      GameObject& o = s.create_object("Target");
                      o.collider = collider(ColliderShape::sphere);
                      o.transform().set_local_scale({1, 3, 1});
                  },
                  {0, 0, -10}, {0, 0, 1}, 8.5f},
        ShapeCase{"capsule height end to end, stretched along y",
                  [](Scene& s) {
                      // The whole height is scaled, 2 * 2 = 4, so the top is at y = 2 and the ray
                      // from y = 10 goes 8.
                      GameObject& o = s.create_object("Target");
                      o.collider = collider(ColliderShape::capsule);  // radius 0.5, height 2
                      o.transform().set_local_scale({1, 2, 1});
                  },
                  {0, 10, 0}, {0, -1, 0}, 8.0f},
        ShapeCase{"mesh of the object's triangles",
                  [](Scene& s) {
                      GameObject& o = s.create_object("Target");
                      MeshData m;
                      m.shape = MeshShape::triangles;
                      // Two triangles make a square of side 2, which the object's position raises
                      // to y = 1. The ray goes down at x = 0.5, z = 0.2, away from their shared
                      // diagonal x = z.
                      m.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
                      o.mesh = m;
                      o.collider = collider(ColliderShape::mesh);
                      o.transform().set_position({0, 1, 0});
                  },
                  {0.5f, 10, 0.2f}, {0, -1, 0}, 9.0f}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(Queries, ChangesByCodeAreSeenNextFrameOrAfterSyncTransforms) {
    RaycastHit hit;
    GameObject& o = box("Crate", {0, 0, 0});
    ASSERT_TRUE(ray_z(hit)) << "made before the frame's first query";

    o.transform().set_position({0, 5, 0});
    EXPECT_TRUE(ray_z(hit)) << "queries keep the frame's first look";
    Physics::sync_transforms();
    EXPECT_FALSE(ray_z(hit)) << "moved away";

    GameObject& parent = scene->create_object("Parent");
    parent.transform().set_position({0, 0, 3});
    o.set_parent(&parent, false);
    // With a local position of zero the crate stands at its parent's z = 3. Its face is then at z
    // = 2.5, which is 12.5 from the start of the ray.
    o.transform().set_local_position({0, 0, 0});
    frames(1);
    ASSERT_TRUE(ray_z(hit)) << "re-parented, seen the next frame";
    EXPECT_NEAR(hit.distance, 12.5f, 1e-3f);

    // An edit of the collider's data in place is announced, as the engine announces its own
    // changes; unannounced, the physics would not look at a static collider again.
    o.collider->size = {1, 1, 3};
    o.note_change();
    Physics::sync_transforms();
    ASSERT_TRUE(ray_z(hit));
    EXPECT_NEAR(hit.distance, 11.5f, 1e-3f) << "resized";

    // Leaving is seen at once, without a sync.
    Physics::set_collider_enabled(o, false);
    EXPECT_FALSE(ray_z(hit)) << "switched off";
    EXPECT_TRUE(Physics::overlap_sphere({0, 0, 3}, 0.1f).empty());
    Physics::set_collider_enabled(o, true);
    EXPECT_TRUE(ray_z(hit)) << "switched on";
    parent.set_active(false);
    EXPECT_FALSE(ray_z(hit)) << "parent deactivated";
    parent.set_active(true);
    EXPECT_TRUE(ray_z(hit));
    o.collider.reset();
    EXPECT_FALSE(ray_z(hit)) << "collider removed";
    // Later frames must not bring the removed collider back into the world.
    frames(2);
    EXPECT_FALSE(ray_z(hit));
}

TEST_F(Queries, OverlapSphereListsEachTouchingObjectOnceInCreationOrder) {
    GameObject& a = box("A", {1, 0, 0});
    GameObject& b = box("B", {-1, 0, 0}, {1, 1, 1}, true);
    box("Far", {10, 0, 0});
    GameObject& d = box("D", {0, 1, 0});
    d.collider->layer = 5;
    GameObject& floor = scene->create_object("Floor");  // many triangles under the sphere
    MeshData m;
    m.shape = MeshShape::triangles;
    for (int i = -2; i < 2; ++i)
        m.vertices.insert(m.vertices.end(), {{float(i), -0.9f, -2}, {float(i + 1), -0.9f, -2}, {float(i), -0.9f, 2}});
    floor.mesh = m;
    floor.collider = collider(ColliderShape::mesh);

    // Comparing whole vectors checks the order, and also that no object is missing, extra or
    // listed twice. B is in the list although it is a trigger, which a plain ray would pass. The
    // mesh lies at y = -0.9, just above the sphere's lowest point at y = -1.
    EXPECT_EQ(Physics::overlap_sphere({0, 0, 0}, 1), (std::vector<GameObject*>{&a, &b, &d, &floor}));
    EXPECT_EQ(Physics::overlap_sphere({0, 0, 0}, 1, ~(1u << 5)), (std::vector<GameObject*>{&a, &b, &floor}));
    EXPECT_TRUE(Physics::overlap_sphere({0, 50, 0}, 1).empty());
}

TEST_F(Queries, SweepCapsuleStopsAtTheFirstBlockingCollider) {
    GameObject& wall = box("Wall", {0, 0, 5}, {10, 10, 1});
    box("Zone", {0, 0, 2}, {4, 4, 1}, true);
    box("Floor", {0, -1.5f, 0}, {100, 1, 100});  // its top touches the capsule's bottom
    RaycastHit hit;
    // The wall's face is at z = 4.5 and the capsule's front is 0.5 ahead of its centre, so it can
    // move 4. Floor's top is at -1.5 + 0.5 = -1, level with the capsule's lower end, since the
    // height of 2 includes the round ends.
    ASSERT_TRUE(Physics::sweep_capsule({0, 0, 0}, {0, 0, 10}, 0.5f, 2, hit));
    EXPECT_EQ(hit.object, &wall) << "triggers do not block; the touched floor does not stop a slide";
    EXPECT_NEAR(hit.distance, 4.0f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);

    EXPECT_FALSE(Physics::sweep_capsule({0, 0, 0}, {0, 0, 10}, 0.5f, 2, hit, ~1u)) << "layer masked out";
    // Self surrounds the starting capsule and Part sticks out of it in the direction of the sweep,
    // so either would stop the sweep at its start if it were not ignored.
    GameObject& self = box("Self", {0, 0, 0}, {1, 2, 1});
    GameObject& part = box("Part", {0, 0, 0.5f}, {0.5f, 0.5f, 0.5f});
    part.set_parent(&self);
    ASSERT_TRUE(Physics::sweep_capsule({0, 0, 0}, {0, 0, 10}, 0.5f, 2, hit, k_all_layers, &self));
    EXPECT_EQ(hit.object, &wall) << "the ignored object and its parts are passed";

    ASSERT_TRUE(Physics::sweep_capsule({0, 0, -20}, {0, -1, -20}, 0.5f, 2, hit));
    EXPECT_EQ(hit.object->name(), "Floor") << "moving into the touched floor is blocked at once";
    EXPECT_LT(hit.distance, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
}

TEST_F(Queries, BadCollidersAreReportedOnce) {
    GameObject& o = scene->create_object("NoMesh");
    o.collider = collider(ColliderShape::mesh);
    GameObject& l = box("Odd", {0, 0, 0});
    // A layer mask has 32 bits, one for each layer from 0 to 31, so layer 40 has no bit that a
    // query could ask for.
    l.collider->layer = 40;
    frames(3);
    EXPECT_TRUE(logged("/NoMesh: a mesh collider needs a triangles mesh on the same object; it has none"));
    EXPECT_TRUE(logged("/Odd: collider layer 40 is outside 0..31; using layer 0"));
    // The first three frames have already brought both messages. An equal line count after three
    // more shows that they are not repeated every frame.
    size_t lines = Log::lines().size();
    frames(3);
    EXPECT_EQ(Log::lines().size(), lines);
    RaycastHit hit;
    EXPECT_TRUE(ray_z(hit, 1u)) << "read as layer 0";
}

}  // namespace
}  // namespace rb::test
