/*
 * Builds triangle meshes for simple solids (boxes, capsules, cylinders, wedges, extruded outlines,
 * turned profiles) out of flat-coloured triangles. The shape methods work out corners in the
 * shape's own space and hand them to quad() or tri(), and tri() alone places them, picks their
 * winding and appends to the output. Callers therefore pass corners in either winding, plus a
 * rough outward direction. Flat outlines go through triangulate() before they are extruded. Bounds
 * are a separate step: the shape methods leave them alone, so update_bounds() has to run after the
 * last corner is added.
 */
#include "engine/art/Shapes.h"

#include <algorithm>
#include <cmath>

namespace rb::art {

namespace {

float cross2(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }
Vec2 sub2(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }

// Shoelace sum; the modulo closes the outline from the last point to the first. Positive means
// counter-clockwise: (0,0), (1,0), (1,1), (0,1) gives 1, and the same points reversed give -1.
float signed_area(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += cross2(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

// Needs a, b, c counter-clockwise, since it asks for p on the left of each edge. Points on an edge
// or corner count as inside.
bool inside_triangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    return cross2(sub2(b, a), sub2(p, a)) >= 0 && cross2(sub2(c, b), sub2(p, b)) >= 0 && cross2(sub2(a, c), sub2(p, c)) >= 0;
}

// An axis with almost no scale yields 0 instead of infinity, so a flattened axis drops out of the
// direction.
Vec3 div(const Vec3& v, const Vec3& s) {
    auto inv = [](float f) { return std::fabs(f) > 1e-8f ? 1.0f / f : 0.0f; };
    return {v.x * inv(s.x), v.y * inv(s.y), v.z * inv(s.z)};
}

}  // namespace

// The result maps inner's space straight to the space outside this placement. Order matters: this
// rotation is applied after inner's. Normalizing keeps rounding from building up along a chain of
// placements.
Placement Placement::then(const Placement& inner) const {
    Placement p;
    p.position = apply(inner.position);
    p.rotation = (rotation * inner.rotation).normalized();
    // Scale is kept per axis; a scaled parent with a turned child is approximated, which the
    // models' parts (scaled leaves, turned groups) never need.
    p.scale = {scale.x * inner.scale.x, scale.y * inner.scale.y, scale.z * inner.scale.z};
    return p;
}

void MeshWriter::tri(const Vec3& a0, const Vec3& b0, const Vec3& c0, const Vec3& outward) {
    Vec3 a = where_.apply(a0), b = where_.apply(b0), c = where_.apply(c0);
    Vec3 f = cross(b - a, c - a);
    // Tested after placement, on the squared cross product: legs of 0.001 at a right angle give
    // 1e-12 and stay, legs of 0.0001 give 1e-16 and go. Returning before both appends keeps one
    // colour per three corners.
    if (f.length_sq() < 1e-14f) return;  // collapsed (a pole, a zero radius)
    // A direction perpendicular to a face must be divided by the scale, not multiplied, to stay
    // perpendicular under uneven scaling. Its length is irrelevant, as only the sign of the dot
    // product is used.
    Vec3 out = where_.rotation * div(outward, where_.scale);
    // Front faces run counter-clockwise on screen in these axes: the plain cross product of
    // a front face points away from the viewer.
    if (dot(f, out) > 0) std::swap(b, c);
    out_.corners.insert(out_.corners.end(), {a, b, c});
    out_.colors.push_back(color_);
}

// Corners go round the edge, with a-c as the diagonal. If two neighbours coincide, as at a lathe's
// axis, one half collapses and is dropped while the other still fills the face.
void MeshWriter::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward) {
    tri(a, b, c, outward);
    tri(a, c, d, outward);
}

void MeshWriter::box(const Vec3& size) { rounded_box(size, 0, 1); }

// A sphere cut into eight octants and pulled apart to the box's inner corners: the gaps
// between the octants become the flat faces, the octants the rounded edges and corners.
void MeshWriter::rounded_box(const Vec3& size, float radius, int segments) {
    const int s = std::clamp(segments, 1, 32);
    Vec3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    // The radius cannot exceed the smallest half-extent, or the inner corners would cross over. At
    // radius 0 each octant shrinks to one point, leaving only the six faces, 12 triangles.
    float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
    Vec3 inner{h.x - r, h.y - r, h.z - r};
    // Each quadrant and hemisphere has its own s + 1 lines, so the seam angles occur twice, once
    // with each side's inner corner. With s = 1, phi runs -90, 0, 0, 90, and the cells between the
    // two zeros are the upright flat faces.
    const int cols = 4 * (s + 1), rows = 2 * (s + 1);
    struct V {
        Vec3 p, dir;
    };
    std::vector<V> grid(static_cast<size_t>(cols * rows));
    for (int k = 0; k < rows; ++k) {
        int hemi = k / (s + 1), j = k % (s + 1);
        float phi = (-90.0f + 90.0f * static_cast<float>(hemi * s + j) / static_cast<float>(s)) * k_deg2rad;
        float sy = hemi ? 1.0f : -1.0f;
        for (int m = 0; m < cols; ++m) {
            int q = m / (s + 1), i = m % (s + 1);
            float th = 90.0f * (static_cast<float>(q) + static_cast<float>(i) / static_cast<float>(s)) * k_deg2rad;
            float sx = (q == 0 || q == 3) ? 1.0f : -1.0f, sz = q < 2 ? 1.0f : -1.0f;
            Vec3 dir{std::cos(phi) * std::cos(th), std::sin(phi), std::cos(phi) * std::sin(th)};
            grid[static_cast<size_t>(k * cols + m)] = {dir * r + Vec3{sx * inner.x, sy * inner.y, sz * inner.z}, dir};
        }
    }
    // Columns wrap so the last joins the first; rows do not, so k must stay in range.
    auto at = [&](int k, int m) -> const V& { return grid[static_cast<size_t>(k * cols + (m % cols))]; };
    for (int k = 0; k + 1 < rows; ++k)
        for (int m = 0; m < cols; ++m) {
            const V &a = at(k, m), &b = at(k, m + 1), &c = at(k + 1, m + 1), &d = at(k + 1, m);
            quad(a.p, b.p, c.p, d.p, a.dir + b.dir + c.dir + d.dir);
        }
    // The flat faces at the poles, between the four octants' pole points.
    for (int k : {0, rows - 1}) {
        const Vec3 &a = at(k, 0).p, &b = at(k, s + 1).p, &c = at(k, 2 * (s + 1)).p, &d = at(k, 3 * (s + 1)).p;
        quad(a, b, c, d, {0, k == 0 ? -1.0f : 1.0f, 0});
    }
}

// Height includes both round ends: radius 0.5 and height 2 leave a straight part of 1. A height
// below the diameter gives a sphere.
void MeshWriter::capsule(float radius, float height, int segments) {
    float r = std::fabs(radius);
    rounded_box({2 * r, std::max(std::fabs(height), 2 * r), 2 * r}, r, segments);
}

// A negative radius_top means the same radius as the bottom. The profile starts and ends on the
// axis, which closes both ends.
void MeshWriter::cylinder(float radius, float height, int segments, float radius_top) {
    float hh = std::fabs(height) * 0.5f, rt = radius_top < 0 ? radius : radius_top;
    lathe({{0, -hh}, {radius, -hh}, {rt, hh}, {0, hh}}, segments);
}

void MeshWriter::cone(float radius, float height, int segments) {
    float hh = std::fabs(height) * 0.5f;
    lathe({{0, -hh}, {radius, -hh}, {0, hh}}, segments);
}

void MeshWriter::wedge(const Vec3& size) {
    float x = std::fabs(size.x) * 0.5f, y = std::fabs(size.y) * 0.5f, z = std::fabs(size.z) * 0.5f;
    Vec3 b0{-x, -y, -z}, b1{x, -y, -z}, b2{x, -y, z}, b3{-x, -y, z}, t0{-x, y, -z}, t1{x, y, -z};
    quad(b0, b1, b2, b3, {0, -1, 0});
    quad(b0, b1, t1, t0, {0, 0, -1});
    // The slope falls from the top edge at -z to the bottom edge at +z; (0, z, y) is perpendicular
    // to it.
    quad(t0, t1, b2, b3, {0, z, y});
    tri(b1, b2, t1, {1, 0, 0});
    tri(b0, b3, t0, {-1, 0, 0});
}

// Returns false before anything is written if the outline has under three points or cannot be
// triangulated. The solid is centred on z = 0.
bool MeshWriter::extrude(const std::vector<Vec2>& outline, float depth) {
    std::vector<Vec2> poly = outline;
    if (poly.size() < 3) return false;
    // The side walls below take their outward direction from a counter-clockwise outline.
    if (signed_area(poly) < 0) std::reverse(poly.begin(), poly.end());
    std::vector<int> tris = triangulate(poly);
    if (tris.empty()) return false;
    float hz = std::fabs(depth) * 0.5f;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const Vec2 &a = poly[static_cast<size_t>(tris[i])], &b = poly[static_cast<size_t>(tris[i + 1])],
                   &c = poly[static_cast<size_t>(tris[i + 2])];
        tri({a.x, a.y, hz}, {b.x, b.y, hz}, {c.x, c.y, hz}, {0, 0, 1});
        tri({a.x, a.y, -hz}, {b.x, b.y, -hz}, {c.x, c.y, -hz}, {0, 0, -1});
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 &a = poly[i], &b = poly[(i + 1) % poly.size()];
        Vec3 out{b.y - a.y, a.x - b.x, 0};  // to the right of the edge: outside a counter-clockwise outline
        quad({a.x, a.y, -hz}, {b.x, b.y, -hz}, {b.x, b.y, hz}, {a.x, a.y, hz}, out);
    }
    return true;
}

// Turns a profile of (radius, y) points about the y axis. List the points from bottom to top round
// the outside, since the outward direction comes from their order: (0,-1) to (2,-1) gives (0,-2),
// facing down.
void MeshWriter::lathe(const std::vector<Vec2>& profile, int segments) {
    const int n = std::clamp(segments, 3, 128);
    auto at = [](const Vec2& p, float th) { return Vec3{p.x * std::cos(th), p.y, p.x * std::sin(th)}; };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2 &p0 = profile[i], &p1 = profile[i + 1];
        Vec2 nrm{p1.y - p0.y, p0.x - p1.x};  // outward in the (r, y) plane for a profile going round the outside
        for (int j = 0; j < n; ++j) {
            float th0 = 2 * k_pi * static_cast<float>(j) / static_cast<float>(n);
            float th1 = 2 * k_pi * static_cast<float>(j + 1) / static_cast<float>(n);
            // The direction at the middle of the segment is the one square to its flat face.
            float mid = (th0 + th1) * 0.5f;
            Vec3 out{nrm.x * std::cos(mid), nrm.y, nrm.x * std::sin(mid)};
            quad(at(p0, th0), at(p0, th1), at(p1, th1), at(p1, th0), out);
        }
    }
}

// Ear clipping: cuts off a convex corner whose triangle holds no other remaining point, until
// three are left. Returns counter-clockwise triples of indices into the input as given, whichever
// way it winds, n - 2 triangles for n points; empty means failure.
std::vector<int> triangulate(const std::vector<Vec2>& input) {
    std::vector<int> out;
    if (input.size() < 3) return out;
    bool ccw = signed_area(input) > 0;
    std::vector<int> idx(input.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(ccw ? i : idx.size() - 1 - i);
    auto P = [&](int i) -> const Vec2& { return input[static_cast<size_t>(i)]; };
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < input.size() * input.size()) {
        bool cut = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            if (cross2(sub2(P(b), P(a)), sub2(P(c), P(b))) <= 1e-9f) continue;  // reflex or straight
            bool empty = true;
            for (int o : idx)
                if (o != a && o != b && o != c && inside_triangle(P(o), P(a), P(b), P(c))) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            // a, b, c are copies taken from idx, so erasing b is harmless here; the scan then
            // restarts, because its neighbours now have new corners.
            out.insert(out.end(), {a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
            break;
        }
        if (!cut) return {};  // crosses itself
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

void update_bounds(ModelMesh& m) {
    if (m.corners.empty()) {
        m.min = m.max = {};
        return;
    }
    // Starting from a real corner keeps the origin out of the box when the model lies away from
    // it.
    m.min = m.max = m.corners.front();
    for (const Vec3& p : m.corners) {
        m.min = {std::min(m.min.x, p.x), std::min(m.min.y, p.y), std::min(m.min.z, p.z)};
        m.max = {std::max(m.max.x, p.x), std::max(m.max.y, p.y), std::max(m.max.z, p.z)};
    }
}

}  // namespace rb::art
