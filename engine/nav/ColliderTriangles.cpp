/*
 * Turns the colliders of a branch of objects into world-space triangles, three points each,
 * appended to the caller's list. The walk goes down from the root, and each object it reaches adds
 * its own shape if that passes the checks. Spheres and capsules go in as the boxes around them;
 * meshes and height fields give their own triangles.
 */
#include <cmath>

#include "engine/core/HeightField.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

void box_triangles(const GameObject& o, const Vec3& centre, const Vec3& half, std::vector<Vec3>& out) {
    const Transform& t = o.transform();
    Vec3 c[8];
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: corner 5 (binary 101) is
    // at +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        c[i] = t.transform_point(centre + Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                               (i & 4) ? half.z : -half.z});
    // Two triangles per face, wound outwards.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        out.insert(out.end(), {c[f[0]], c[f[1]], c[f[2]]});
        out.insert(out.end(), {c[f[0]], c[f[2]], c[f[3]]});
    }
}

void object_triangles(const GameObject& o, uint32_t mask, std::vector<Vec3>& out) {
    if (!o.collider || o.collider->trigger || o.get_component<Rigidbody>()) return;
    const ColliderData& c = *o.collider;
    // A layer outside 0 to 31 counts as layer 0, which also keeps the shift within the mask's 32
    // bits.
    const int layer = c.layer < 0 || c.layer > 31 ? 0 : c.layer;
    if (!((mask >> static_cast<unsigned>(layer)) & 1u)) return;
    switch (c.shape) {
        case ColliderShape::box: box_triangles(o, c.center, c.size * 0.5f, out); break;
        case ColliderShape::sphere: box_triangles(o, c.center, Vec3{c.radius, c.radius, c.radius}, out); break;
        case ColliderShape::capsule:
            box_triangles(o, c.center, Vec3{c.radius, c.height * 0.5f, c.radius}, out);
            break;
        case ColliderShape::mesh:
            // One or two vertices left over at the end make no triangle and are ignored.
            if (o.mesh && o.mesh->shape == MeshShape::triangles)
                for (size_t i = 0; i + 2 < o.mesh->vertices.size(); i += 3)
                    for (size_t k = 0; k < 3; ++k) out.push_back(o.transform().transform_point(o.mesh->vertices[i + k]));
            break;
        case ColliderShape::heightfield:
            if (c.heights && c.heights->valid()) {
                std::vector<Vec3> local;
                c.heights->triangles(local);
                for (const Vec3& p : local) out.push_back(o.transform().transform_point(p));
            }
            break;
        case ColliderShape::none: break;
    }
}

void walk(const GameObject& o, uint32_t mask, std::vector<Vec3>& out, const std::function<bool(const GameObject&)>& skip) {
    // Skipping an object skips everything under it. The root's own active flag is not tested, only
    // its descendants'.
    if (skip && skip(o)) return;
    object_triangles(o, mask, out);
    for (const GameObject* c : o.children())
        if (c->active_self()) walk(*c, mask, out, skip);
}

}  // namespace

void collider_triangles(const GameObject& root, uint32_t layer_mask, std::vector<Vec3>& out,
                        const std::function<bool(const GameObject&)>& skip) {
    walk(root, layer_mask, out, skip);
}

}  // namespace rb
