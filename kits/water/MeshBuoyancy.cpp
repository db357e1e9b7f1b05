#include "kits/water/MeshBuoyancy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/core/ContentError.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

constexpr float k_min_area = 1e-12f;

// A surface of revolution about y from a profile of (radius, y) points, bottom to top.
void lathe(const std::vector<Vec2>& profile, int slices, std::vector<Vec3>& out) {
    auto at = [&](size_t k, int j) {
        float t = 2.0f * k_pi * static_cast<float>(j % slices) / static_cast<float>(slices);
        return Vec3{profile[k].x * std::cos(t), profile[k].y, profile[k].x * std::sin(t)};
    };
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (int j = 0; j < slices; ++j) {
            Vec3 p = at(k, j), q = at(k, j + 1), r = at(k + 1, j + 1), s = at(k + 1, j);
            out.insert(out.end(), {p, q, r, p, r, s});
        }
}

void hemisphere_profile(std::vector<Vec2>& profile, float radius, float center_y, bool top, int steps) {
    for (int i = 0; i <= steps; ++i) {
        float a = 0.5f * k_pi * static_cast<float>(i) / static_cast<float>(steps);
        if (top)
            profile.push_back({radius * std::cos(a), center_y + radius * std::sin(a)});
        else
            profile.push_back({radius * std::sin(a), center_y - radius * std::cos(a)});
    }
}

Vec3 face_normal(const Vec3& a, const Vec3& b, const Vec3& c) { return cross(b - a, c - a); }

// Every primitive is convex around its origin, so a face is outward when its normal points
// away from the origin.
void orient_outward(std::vector<Vec3>& v) {
    std::vector<Vec3> kept;
    kept.reserve(v.size());
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        Vec3 a = v[i], b = v[i + 1], c = v[i + 2];
        Vec3 n = face_normal(a, b, c);
        if (n.length_sq() < k_min_area) continue;  // the poles of a lathe
        if (dot(n, a + b + c) < 0) std::swap(b, c);
        kept.insert(kept.end(), {a, b, c});
    }
    v = std::move(kept);
}

WaterTriangle make_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    WaterTriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    Vec3 n = face_normal(a, b, c);
    float len = n.length();
    t.area = 0.5f * len;
    t.normal = len > 0 ? n / len : Vec3{};
    t.center = (a + b + c) / 3.0f;
    return t;
}

// Depth of the centre and centre of pressure, from the heights above the surface at the
// corners. The pressure grows linearly over the triangle, so its resultant acts at
// (sum d_i r_i + (sum d_i)(sum r_i)) / (4 sum d_i), not at the centroid.
void set_pressure(WaterTriangle& t, float ha, float hb, float hc) {
    const float da = std::max(0.0f, -ha), db = std::max(0.0f, -hb), dc = std::max(0.0f, -hc);
    const float sum = da + db + dc;
    t.depth = sum / 3.0f;
    t.pressure_center = sum > 0 ? (t.a * da + t.b * db + t.c * dc + (t.a + t.b + t.c) * sum) / (4 * sum) : t.center;
}

// Appends one piece of a cut triangle, wound like its source.
void emit(std::vector<WaterTriangle>& dst, uint32_t& n, const Vec3& p, const Vec3& q, const Vec3& r, float hp,
          float hq, float hr, const Vec3& source_normal) {
    WaterTriangle t = make_triangle(p, q, r);
    if (t.area < k_min_area) return;
    if (dot(t.normal, source_normal) < 0) {
        std::swap(t.b, t.c);
        std::swap(hq, hr);
        t.normal = -t.normal;
    }
    set_pressure(t, hp, hq, hr);
    dst[n++] = t;
}

// The water's height at each distinct corner of a hull, found once a step: neighbouring
// triangles share their corners, and a height costs a sum of sines (three samples of it for the
// game's averaged surface). Corners are the same point when their coordinates are the same
// bits, which they are for a corner that triangles share, as each was placed from the same
// local point. The table keeps its room between steps.
class CornerHeights {
public:
    void begin(size_t corners) {
        size_t size = 16;
        while (size < corners * 2) size *= 2;
        if (slots_.size() < size) slots_.assign(size, Slot{});
        mask_ = slots_.size() - 1;
        if (++stamp_ == 0) {  // wrapped: no slot may look filled by this step
            for (Slot& s : slots_) s.stamp = 0;
            stamp_ = 1;
        }
    }
    float at(const Vec3& p, const WaveHeight& height) {
        const uint32_t key[3] = {std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)};
        uint32_t hash = key[0] * 0x9E3779B1u;
        hash = (hash ^ key[1]) * 0x85EBCA77u;
        hash = (hash ^ key[2]) * 0xC2B2AE3Du;
        for (size_t i = (hash ^ (hash >> 15)) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.stamp != stamp_) {
                s = {key[0], key[1], key[2], stamp_, height(p)};
                return s.h;
            }
            if (s.x == key[0] && s.y == key[1] && s.z == key[2]) return s.h;
        }
    }

private:
    struct Slot {
        uint32_t x = 0, y = 0, z = 0, stamp = 0;
        float h = 0;
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    uint32_t stamp_ = 0;
};

}  // namespace

std::vector<Vec3> mesh_triangles(const MeshData& mesh) {
    std::vector<Vec3> v;
    constexpr int slices = 16;
    switch (mesh.shape) {
        case MeshShape::none: return v;
        case MeshShape::triangles: return mesh.vertices;
        case MeshShape::model: return mesh.model ? mesh.model->corners : v;
        case MeshShape::box: {
            for (int axis = 0; axis < 3; ++axis)
                for (float side : {-0.5f, 0.5f}) {
                    std::array<Vec3, 4> q;
                    const float s[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
                    for (int k = 0; k < 4; ++k) {
                        float c[3];
                        c[axis] = side;
                        c[(axis + 1) % 3] = s[k][0];
                        c[(axis + 2) % 3] = s[k][1];
                        q[static_cast<size_t>(k)] = {c[0], c[1], c[2]};
                    }
                    v.insert(v.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
                }
            break;
        }
        case MeshShape::sphere: {
            std::vector<Vec2> profile;
            hemisphere_profile(profile, 0.5f, 0, false, 6);
            profile.pop_back();
            hemisphere_profile(profile, 0.5f, 0, true, 6);
            lathe(profile, slices, v);
            break;
        }
        case MeshShape::capsule: {
            std::vector<Vec2> profile;
            hemisphere_profile(profile, 0.5f, -0.5f, false, 4);
            hemisphere_profile(profile, 0.5f, 0.5f, true, 4);
            lathe(profile, slices, v);
            break;
        }
        case MeshShape::cylinder:
            lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, slices, v);
            break;
        case MeshShape::cone:
            lathe({{0, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, slices, v);
            break;
        case MeshShape::plane: {
            Vec3 a{-0.5f, 0, -0.5f}, b{-0.5f, 0, 0.5f}, c{0.5f, 0, 0.5f}, d{0.5f, 0, -0.5f};
            return {a, b, c, a, c, d};  // facing up
        }
    }
    orient_outward(v);
    return v;
}

void cache_triangles(const std::vector<Vec3>& vertices, std::vector<WaterTriangle>& local,
                     std::vector<WaterTriangle>& world, std::vector<WaterTriangle>& wet,
                     std::vector<WaterTriangle>& dry) {
    local.clear();
    local.reserve(vertices.size() / 3);
    float volume6 = 0;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        WaterTriangle t = make_triangle(vertices[i], vertices[i + 1], vertices[i + 2]);
        if (t.area < k_min_area) continue;
        volume6 += dot(t.a, cross(t.b, t.c));
        local.push_back(t);
    }
    if (local.empty()) throw ContentError("the hull mesh has no triangles");
    if (volume6 < 0)
        for (WaterTriangle& t : local) {
            std::swap(t.b, t.c);
            t.normal = -t.normal;
        }
    // A cut triangle leaves at most two pieces on either side of the surface.
    world.assign(local.size(), WaterTriangle{});
    wet.assign(local.size() * 2, WaterTriangle{});
    dry.assign(local.size() * 2, WaterTriangle{});
}

void transform_triangles(const std::vector<WaterTriangle>& local, std::vector<WaterTriangle>& world,
                         const Vec3& position, const Quat& rotation, const Vec3& scale) {
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    auto place = [&](const Vec3& p) { return rotation * Vec3::scale(p, scale) + position; };
    const size_t n = std::min(local.size(), world.size());
    for (size_t i = 0; i < n; ++i) {
        const WaterTriangle& l = local[i];
        Vec3 a = place(l.a), b = place(l.b), c = place(l.c);
        world[i] = mirrored ? make_triangle(a, c, b) : make_triangle(a, b, c);
    }
}

void split_triangles(const std::vector<WaterTriangle>& world, std::vector<WaterTriangle>& wet,
                     std::vector<WaterTriangle>& dry, uint32_t& n_wet, uint32_t& n_dry,
                     const WaveHeight& height) {
    n_wet = 0;
    n_dry = 0;
    if (wet.size() < world.size() * 2) wet.resize(world.size() * 2);
    if (dry.size() < world.size() * 2) dry.resize(world.size() * 2);
    static thread_local CornerHeights heights;
    heights.begin(world.size() * 3);
    for (const WaterTriangle& t : world) {
        struct Corner {
            Vec3 p;
            float h;  // above the surface
        };
        const float ha = t.a.y - heights.at(t.a, height), hb = t.b.y - heights.at(t.b, height),
                    hc = t.c.y - heights.at(t.c, height);
        std::array<Corner, 3> k{{{t.a, ha}, {t.b, hb}, {t.c, hc}}};
        std::sort(k.begin(), k.end(), [](const Corner& x, const Corner& y) { return x.h > y.h; });
        const Corner &hi = k[0], &mid = k[1], &lo = k[2];
        if (hi.h <= 0) {
            WaterTriangle w = t;
            set_pressure(w, ha, hb, hc);
            wet[n_wet++] = w;
        } else if (lo.h >= 0) {
            WaterTriangle d = t;
            d.depth = 0;
            d.pressure_center = d.center;
            dry[n_dry++] = d;
        } else if (mid.h <= 0) {
            // One corner above: a dry tip and a wet quad.
            Vec3 im = hi.p + (mid.p - hi.p) * (hi.h / (hi.h - mid.h));
            Vec3 il = hi.p + (lo.p - hi.p) * (hi.h / (hi.h - lo.h));
            emit(dry, n_dry, hi.p, im, il, 0, 0, 0, t.normal);
            emit(wet, n_wet, im, mid.p, lo.p, 0, mid.h, lo.h, t.normal);
            emit(wet, n_wet, im, lo.p, il, 0, lo.h, 0, t.normal);
        } else {
            // Two corners above: a wet tip and a dry quad.
            Vec3 jm = lo.p + (mid.p - lo.p) * (-lo.h / (mid.h - lo.h));
            Vec3 jh = lo.p + (hi.p - lo.p) * (-lo.h / (hi.h - lo.h));
            emit(wet, n_wet, lo.p, jm, jh, lo.h, 0, 0, t.normal);
            emit(dry, n_dry, jm, mid.p, hi.p, 0, 0, 0, t.normal);
            emit(dry, n_dry, jm, hi.p, jh, 0, 0, 0, t.normal);
        }
    }
}

HullForces compute_forces(const std::vector<WaterTriangle>& wet, uint32_t n_wet,
                          const std::vector<WaterTriangle>& dry, uint32_t n_dry, const BodyMotion& m,
                          const BuoyancySettings& s, float gravity, float dt) {
    HullForces out;
    Vec3 drag_torque;
    auto face_drag = [&](const WaterTriangle& t, float linear, float quadratic) {
        Vec3 r = t.center - m.center_of_mass;
        Vec3 v = m.velocity + cross(m.angular_velocity, r);
        float vn = dot(v, t.normal);
        float f = -linear * t.area * vn;
        if (vn > 0) f -= quadratic * t.area * vn * vn;  // a face pushing into the fluid
        Vec3 force = t.normal * f;
        out.drag += force;
        drag_torque += cross(r, force);
    };
    const float pressure_per_depth = s.water_density * gravity;
    const uint32_t nw = std::min<uint32_t>(n_wet, static_cast<uint32_t>(wet.size()));
    const uint32_t nd = std::min<uint32_t>(n_dry, static_cast<uint32_t>(dry.size()));
    for (uint32_t i = 0; i < nw; ++i) {
        const WaterTriangle& t = wet[i];
        Vec3 force = t.normal * (-pressure_per_depth * t.depth * t.area);
        out.buoyancy += force;
        out.torque += cross(t.pressure_center - m.center_of_mass, force);
        face_drag(t, s.linear_drag, s.pressure_drag * s.water_density);
    }
    for (uint32_t i = 0; i < nd; ++i) face_drag(dry[i], s.air_linear_drag, s.pressure_drag * s.air_density);

    // An explicit step with a drag stronger than the body can take would reverse its motion
    // and blow up; let the drag at most stop the body's travel within the step.
    float drag = out.drag.length();
    float speed = m.velocity.length();
    if (dt > 0 && drag > 0 && drag * dt > m.mass * speed) out.drag *= m.mass * speed / (drag * dt);
    out.force = out.buoyancy + out.drag;
    out.torque += drag_torque;
    return out;
}

HullForces apply_forces(Rigidbody& body, const std::vector<WaterTriangle>& wet, uint32_t n_wet,
                        const std::vector<WaterTriangle>& dry, uint32_t n_dry, const Vec3& velocity,
                        const BuoyancySettings& settings) {
    // Out of the water nothing is applied, so that a body resting on land may fall asleep.
    if (n_wet == 0) return {};
    BodyMotion m;
    m.velocity = velocity;
    m.angular_velocity = body.angular_velocity();
    m.center_of_mass = body.world_center_of_mass();
    m.mass = body.mass;
    HullForces f = compute_forces(wet, n_wet, dry, n_dry, m, settings, Physics::gravity().length(),
                                  Time::fixed_delta_time());
    body.add_force(f.force);
    body.add_torque(f.torque);
    return f;
}

}  // namespace rb
