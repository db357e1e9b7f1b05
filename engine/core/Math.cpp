/*
 * Holds the rotation maths too long for the header: quaternions to Euler angles, a rotation from a
 * viewing direction, blending and the angle between two rotations. The formulas expect unit
 * quaternions, and a good part of the code deals with inputs where the plain formula would divide
 * by zero or leave the range of asin or acos.
 */
#include "engine/core/Math.h"

#include <cstdio>

namespace rb {

namespace {
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Rounding noise just below zero would read as almost a full turn: -0.0001 becomes 359.9999,
    // then 0.
    if (r >= 359.9995f) r = 0.0f;
    return r;
}
}  // namespace

Vec3 Quat::euler_angles() const {
    // Inverse of Y * X * Z: pitch from the rotated forward's height, then yaw and roll.
    float sinp = 2.0f * (w * x - y * z);
    Vec3 e;
    // Looking almost straight up or down, yaw and roll turn about the same axis, so roll is set to
    // 0 and yaw carries the whole turn.
    if (std::fabs(sinp) >= 0.99999f) {
        e.x = std::copysign(90.0f, sinp);
        e.y = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * k_rad2deg;
        e.z = 0;
    } else {
        e.x = std::asin(sinp) * k_rad2deg;
        e.y = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * k_rad2deg;
        e.z = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * k_rad2deg;
    }
    return {wrap360(e.x), wrap360(e.y), wrap360(e.z)};
}

Quat Quat::look_rotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.normalized();
    if (f.length_sq() < 1e-12f) return {};
    Vec3 r = cross(up, f).normalized();
    // `up` was parallel to `forward` and gave no right axis, as when looking straight up with the
    // default `up`; +Z takes its place.
    if (r.length_sq() < 1e-12f) r = cross({0, 0, 1}, f).normalized();
    Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch divides by a component that is well away from zero. A half turn about Y has w =
    // 0 and trace -1, so the m11 branch takes it with s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}


Quat slerp(const Quat& a, const Quat& bin, float t) {
    Quat b = bin;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (d < 0) {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    // For nearly equal rotations sin(th) nears zero, so a straight blend, normalized again,
    // replaces the division.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angle_between(const Quat& a, const Quat& b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * k_rad2deg;
}

std::string describe_point(const Vec3& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return buf;
}

}  // namespace rb
