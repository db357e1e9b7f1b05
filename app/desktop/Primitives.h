// Geometry of the primitive meshes, in the object's own space before its transform:
//   box       1 x 1 x 1, centred
//   sphere    diameter 1, centred
//   capsule   diameter 1, height 2 (the default capsule collider), centred
//   cylinder  diameter 1, height 2, centred
//   cone      base diameter 1 at y = -0.5, apex at y = +0.5
//   plane     1 x 1 in XZ at y = 0, facing +Y (one-sided)
// A triangle is front-facing when its corners run counter-clockwise on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace rb::desktop {

struct Geometry {
    std::vector<float> vertices;     // position xyz, normal xyz
    std::vector<uint32_t> indices;
    size_t vertex_count() const { return vertices.size() / 6; }
};

Geometry build_primitive(MeshShape shape);
// Content triangles (three corners each), flat-shaded; drawn two-sided.
Geometry build_triangles(const std::vector<Vec3>& corners);

}  // namespace rb::desktop
