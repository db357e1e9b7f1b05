#include "app/desktop/Primitives.h"

#include <cmath>

namespace rb::desktop {

namespace {

constexpr int k_segments = 24;  // around the round shapes
constexpr int k_rings = 12;     // pole to pole of a sphere

struct Builder {
    Geometry g;
    uint32_t vertex(const Vec3& p, const Vec3& n) {
        Vec3 u = n.normalized();
        g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z, u.x, u.y, u.z});
        return static_cast<uint32_t>(g.vertex_count() - 1);
    }
    Vec3 pos(uint32_t i) const { return {g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]}; }
    Vec3 nrm(uint32_t i) const { return {g.vertices[i * 6 + 3], g.vertices[i * 6 + 4], g.vertices[i * 6 + 5]}; }
    // Adds a triangle turned so that it faces along its corners' normals; drops degenerate ones
    // (the pole rows of round shapes).
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        Vec3 f = cross(pos(b) - pos(a), pos(c) - pos(a));
        if (f.length_sq() < 1e-12f) return;
        Vec3 n = nrm(a) + nrm(b) + nrm(c);
        // Counter-clockwise on screen in these axes (+Z into the screen) means the plain
        // cross product points away from the viewer.
        if (dot(f, n) > 0) std::swap(b, c);
        g.indices.insert(g.indices.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
};

void add_box(Builder& b) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = cross(n, u);
        Vec3 c = n * 0.5f;
        uint32_t i0 = b.vertex(c - u * 0.5f - v * 0.5f, n);
        uint32_t i1 = b.vertex(c + u * 0.5f - v * 0.5f, n);
        uint32_t i2 = b.vertex(c + u * 0.5f + v * 0.5f, n);
        uint32_t i3 = b.vertex(c - u * 0.5f + v * 0.5f, n);
        b.quad(i0, i1, i2, i3);
    }
}

// A sphere of radius r whose upper half is lifted by `lift` and lower half lowered by it
// (lift 0: a sphere; lift > 0: a capsule).
void add_round(Builder& b, float r, float lift) {
    int rings = k_rings + (k_rings % 2);
    std::vector<uint32_t> idx;
    for (int i = 0; i <= rings; ++i) {
        float phi = k_pi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the top
        float y = std::cos(phi), s = std::sin(phi);
        float off = i <= rings / 2 ? lift : -lift;
        for (int j = 0; j <= k_segments; ++j) {
            float th = 2 * k_pi * static_cast<float>(j) / k_segments;
            Vec3 n{s * std::cos(th), y, s * std::sin(th)};
            idx.push_back(b.vertex(n * r + Vec3{0, off, 0}, n));
        }
        if (lift > 0 && i == rings / 2) {
            // The straight middle of the capsule: the same ring again, lowered.
            for (int j = 0; j <= k_segments; ++j) {
                float th = 2 * k_pi * static_cast<float>(j) / k_segments;
                Vec3 n{std::cos(th), 0, std::sin(th)};
                idx.push_back(b.vertex(n * r - Vec3{0, lift, 0}, n));
            }
        }
    }
    int rows = static_cast<int>(idx.size()) / (k_segments + 1);
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j < k_segments; ++j) {
            uint32_t a = idx[i * (k_segments + 1) + j], c = idx[(i + 1) * (k_segments + 1) + j];
            b.quad(a, a + 1, c + 1, c);
        }
}

// A round side from radius r0 at y0 to radius r1 at y1, with flat caps where the radius is
// not zero.
void add_lathe(Builder& b, float r0, float y0, float r1, float y1) {
    float slope = (r0 - r1) / (y1 - y0);
    std::vector<uint32_t> lo, hi;
    for (int j = 0; j <= k_segments; ++j) {
        float th = 2 * k_pi * static_cast<float>(j) / k_segments;
        Vec3 dir{std::cos(th), 0, std::sin(th)};
        Vec3 n = Vec3{dir.x, slope, dir.z};
        lo.push_back(b.vertex(dir * r0 + Vec3{0, y0, 0}, n));
        // The apex of a cone needs one vertex per side to keep each side's normal.
        hi.push_back(b.vertex(dir * r1 + Vec3{0, y1, 0}, r1 > 0 ? n : Vec3{std::cos(th + k_pi / k_segments), slope, std::sin(th + k_pi / k_segments)}));
    }
    for (int j = 0; j < k_segments; ++j) {
        if (r1 > 0) b.quad(lo[j], lo[j + 1], hi[j + 1], hi[j]);
        else b.tri(lo[j], lo[j + 1], hi[j]);
    }
    auto cap = [&](float r, float y, Vec3 n) {
        if (r <= 0) return;
        uint32_t centre = b.vertex({0, y, 0}, n);
        std::vector<uint32_t> rim;
        for (int j = 0; j <= k_segments; ++j) {
            float th = 2 * k_pi * static_cast<float>(j) / k_segments;
            rim.push_back(b.vertex({std::cos(th) * r, y, std::sin(th) * r}, n));
        }
        for (int j = 0; j < k_segments; ++j) b.tri(centre, rim[j], rim[j + 1]);
    };
    cap(r0, y0, {0, -1, 0});
    cap(r1, y1, {0, 1, 0});
}

}  // namespace

Geometry build_primitive(MeshShape shape) {
    Builder b;
    switch (shape) {
        case MeshShape::box: add_box(b); break;
        case MeshShape::sphere: add_round(b, 0.5f, 0); break;
        case MeshShape::capsule: add_round(b, 0.5f, 0.5f); break;
        case MeshShape::cylinder: add_lathe(b, 0.5f, -1, 0.5f, 1); break;
        case MeshShape::cone: add_lathe(b, 0.5f, -0.5f, 0, 0.5f); break;
        case MeshShape::plane: {
            Vec3 n{0, 1, 0};
            b.quad(b.vertex({-0.5f, 0, -0.5f}, n), b.vertex({0.5f, 0, -0.5f}, n), b.vertex({0.5f, 0, 0.5f}, n),
                   b.vertex({-0.5f, 0, 0.5f}, n));
            break;
        }
        case MeshShape::none:
        case MeshShape::triangles:
        case MeshShape::model: break;
    }
    return std::move(b.g);
}

Geometry build_triangles(const std::vector<Vec3>& corners) {
    Builder b;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const Vec3 &p0 = corners[i], &p1 = corners[i + 1], &p2 = corners[i + 2];
        Vec3 n = -cross(p1 - p0, p2 - p0);  // the side the corners run counter-clockwise for
        if (n.length_sq() < 1e-12f) continue;
        uint32_t a = b.vertex(p0, n), c1 = b.vertex(p1, n), c2 = b.vertex(p2, n);
        b.g.indices.insert(b.g.indices.end(), {a, c1, c2});
    }
    return std::move(b.g);
}

}  // namespace rb::desktop
