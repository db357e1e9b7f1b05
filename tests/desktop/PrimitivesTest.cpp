#include <gtest/gtest.h>

#include <cfloat>

#include "app/desktop/Primitives.h"

namespace rb::desktop {
namespace {

Vec3 pos(const Geometry& g, uint32_t i) { return {g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]}; }
Vec3 nrm(const Geometry& g, uint32_t i) { return {g.vertices[i * 6 + 3], g.vertices[i * 6 + 4], g.vertices[i * 6 + 5]}; }

// The side a triangle shows to a viewer it runs counter-clockwise for (+Z into the screen).
Vec3 front(const Vec3& a, const Vec3& b, const Vec3& c) { return -cross(b - a, c - a); }

struct Extent {
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

Extent extent(const Geometry& g) {
    Extent e;
    for (size_t i = 0; i < g.vertex_count(); ++i) {
        Vec3 p = pos(g, static_cast<uint32_t>(i));
        e.lo = {std::min(e.lo.x, p.x), std::min(e.lo.y, p.y), std::min(e.lo.z, p.z)};
        e.hi = {std::max(e.hi.x, p.x), std::max(e.hi.y, p.y), std::max(e.hi.z, p.z)};
    }
    return e;
}

TEST(DesktopPrimitives, ClosedShapesFaceOutwardsAndHaveTheirSizes) {
    struct Case {
        MeshShape shape;
        const char* name;
        Vec3 lo, hi;
    };
    const Case cases[] = {
        {MeshShape::box, "box", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        {MeshShape::sphere, "sphere", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        {MeshShape::capsule, "capsule", {-.5f, -1, -.5f}, {.5f, 1, .5f}},
        {MeshShape::cylinder, "cylinder", {-.5f, -1, -.5f}, {.5f, 1, .5f}},
        {MeshShape::cone, "cone", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
    };
    for (const Case& c : cases) {
        Geometry g = build_primitive(c.shape);
        ASSERT_GT(g.indices.size(), 0u) << c.name;
        ASSERT_EQ(g.indices.size() % 3, 0u) << c.name;
        Extent e = extent(g);
        EXPECT_NEAR(e.lo.x, c.lo.x, 1e-3) << c.name;
        EXPECT_NEAR(e.lo.y, c.lo.y, 1e-3) << c.name;
        EXPECT_NEAR(e.hi.y, c.hi.y, 1e-3) << c.name;
        EXPECT_NEAR(e.hi.z, c.hi.z, 1e-3) << c.name;
        // Convex and centred on the y axis: every front side points away from the axis
        // (or, on flat ends, away from the middle), and so does every vertex normal.
        int inward = 0, bad_normals = 0;
        for (size_t t = 0; t < g.indices.size(); t += 3) {
            Vec3 a = pos(g, g.indices[t]), b = pos(g, g.indices[t + 1]), cc = pos(g, g.indices[t + 2]);
            Vec3 centroid = (a + b + cc) / 3.0f;
            Vec3 mid = c.shape == MeshShape::box || c.shape == MeshShape::sphere || c.shape == MeshShape::cone
                           ? Vec3{}
                           : Vec3{0, std::clamp(centroid.y, -0.5f, 0.5f) * (c.shape == MeshShape::capsule ? 1.0f : 0.0f), 0};
            if (dot(front(a, b, cc), centroid - mid) <= 0) ++inward;
            for (int k = 0; k < 3; ++k)
                if (dot(nrm(g, g.indices[t + k]), pos(g, g.indices[t + k]) - mid) <= 0) ++bad_normals;
        }
        EXPECT_EQ(inward, 0) << c.name << ": triangles turned inwards (culled from outside)";
        EXPECT_EQ(bad_normals, 0) << c.name << ": normals pointing in";
    }
}

TEST(DesktopPrimitives, PlaneIsAUnitSquareFacingUp) {
    Geometry g = build_primitive(MeshShape::plane);
    ASSERT_EQ(g.indices.size(), 6u);
    for (size_t t = 0; t < 6; t += 3) {
        Vec3 f = front(pos(g, g.indices[t]), pos(g, g.indices[t + 1]), pos(g, g.indices[t + 2]));
        EXPECT_GT(f.y, 0);
    }
    Extent e = extent(g);
    EXPECT_FLOAT_EQ(e.hi.x - e.lo.x, 1);
    EXPECT_FLOAT_EQ(e.hi.z - e.lo.z, 1);
    EXPECT_FLOAT_EQ(e.hi.y, 0);
    EXPECT_TRUE(build_primitive(MeshShape::none).indices.empty());
}

TEST(DesktopPrimitives, ContentTrianglesKeepTheirCornersAndDropDegenerateOnes) {
    // One triangle counter-clockwise seen from -Z (facing the default camera), one with all
    // corners on a line, and a stray corner that makes no triangle.
    std::vector<Vec3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}};
    Geometry g = build_triangles(corners);
    ASSERT_EQ(g.indices.size(), 3u);
    Vec3 n = nrm(g, g.indices[0]);
    EXPECT_NEAR(n.z, -1, 1e-6);  // towards a viewer at -Z, for whom the corners run counter-clockwise
    EXPECT_TRUE(build_triangles({}).indices.empty());
}

}  // namespace
}  // namespace rb::desktop
