// The shapes that the low-poly models are made of, added to a ModelMesh as flat-coloured
// triangles (each face its own normal when drawn: the faceted look).
//
// Every shape is centred on its own origin before the part's placement (position, rotation
// in Euler degrees as objects use, scale):
//   box          size x y z
//   rounded_box  size, radius of the rounded edges, segments per quarter round
//   bevel_box    size, bevel (one flat cut along every edge and corner)
//   sphere       radius, segments per quarter round
//   capsule      radius, height (end to end, along Y), segments per quarter round
//   cylinder     radius, height along Y, segments around; radius_top for a tapered one
//   cone         radius of the base at -height/2, apex at +height/2, segments around
//   wedge        size; full height at -Z, an edge along the bottom at +Z (a ramp)
//   extrude      an outline of [x, y] points (any simple polygon, either way round), depth
//                along Z
//   lathe        a profile of [r, y] points from the axis at the bottom round the outside to
//                the axis at the top, turned about Y in `segments` steps
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace rb::art {

struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Vec3 apply(const Vec3& p) const { return position + rotation * Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z}; }
    Placement then(const Placement& inner) const;  // `inner` placed inside this one
};

// Adds triangles to a mesh in one colour and placement. Corners are oriented so that each
// triangle faces away from the hint given with it (the outward direction of its face).
class MeshWriter {
public:
    MeshWriter(ModelMesh& out, Color color, Placement where) : out_(out), color_(color), where_(where) {}

    void tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward);
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward);

    void box(const Vec3& size);
    void rounded_box(const Vec3& size, float radius, int segments);
    void bevel_box(const Vec3& size, float bevel) { rounded_box(size, bevel, 1); }
    void sphere(float radius, int segments) { rounded_box({2 * radius, 2 * radius, 2 * radius}, radius, segments); }
    void capsule(float radius, float height, int segments);
    void cylinder(float radius, float height, int segments, float radius_top = -1);
    void cone(float radius, float height, int segments);
    void wedge(const Vec3& size);
    // False (nothing added) when the outline has fewer than three points or crosses itself
    // so that it cannot be cut into triangles.
    bool extrude(const std::vector<Vec2>& outline, float depth);
    void lathe(const std::vector<Vec2>& profile, int segments);

private:
    ModelMesh& out_;
    Color color_;
    Placement where_;
};

// Cuts a simple polygon into triangles (indices into `poly`, counter-clockwise); empty when it
// cannot.
std::vector<int> triangulate(const std::vector<Vec2>& poly);

// Recomputes the bounds of a mesh from its corners.
void update_bounds(ModelMesh& m);

}  // namespace rb::art
