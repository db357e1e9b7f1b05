// Small vector maths for the engine: positions, directions, colours, rotations.
// Axes: +X right, +Y up, +Z forward. Euler angles are degrees, applied roll (Z),
// then pitch (X), then yaw (Y), so a yaw alone turns about the world up axis.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace rb {

constexpr float k_pi = 3.14159265358979323846f;
constexpr float k_deg2rad = k_pi / 180.0f;
constexpr float k_rad2deg = 180.0f / k_pi;

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison with no tolerance: two results that differ by rounding are unequal.
    friend bool operator==(const Vec3&, const Vec3&) = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float length_sq() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        // A vector too short to have a direction becomes zero instead of being divided by almost
        // nothing. Quat::look_rotation() tests for that zero to catch unusable input.
        return l > 1e-8f ? *this / l : Vec3{};
    }
    static Vec3 scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: cross(+Y, +Z) is +X, which is why look_rotation() gets
// its right axis from cross(up, forward).
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }
// t is not clamped, so values outside 0..1 run on past the ends.
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A rotation as a unit quaternion; the default is no rotation. Products drift from unit length
// through rounding, so code that stores a result normalizes it.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    friend bool operator==(const Quat&, const Quat&) = default;

    static Quat identity() { return {}; }
    // The quaternion holds half the angle: 90 degrees about +Y gives h = 45 degrees and (0, 0.707,
    // 0, 0.707). The axis need not be of unit length but must not be zero, or the result is not a
    // unit quaternion.
    static Quat angle_axis(float degrees, const Vec3& axis) {
        Vec3 n = axis.normalized();
        float h = degrees * k_deg2rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Degrees; applied Z, then X, then Y.
    static Quat euler(const Vec3& deg) {
        return angle_axis(deg.y, {0, 1, 0}) * angle_axis(deg.x, {1, 0, 0}) *
               angle_axis(deg.z, {0, 0, 1});
    }
    static Quat look_rotation(const Vec3& forward, const Vec3& up = {0, 1, 0});

    // a * b turns by b first and then by a, which is why euler() writes Y * X * Z to apply roll
    // first.
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates v without building a matrix; right for unit quaternions only. A 90 degree yaw on (0,
    // 0, 1) gives t = (1.414, 0, 0), then (0, 0, 1) + (1, 0, 0) + (0, 0, -1) = (1, 0, 0).
    Vec3 operator*(const Vec3& v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    Quat inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // Falls back to the identity, not to zero, so the result is still a usable rotation.
        return l > 1e-8f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    // Degrees in [0, 360), the inverse of euler().
    Vec3 euler_angles() const;
};

Quat slerp(const Quat& a, const Quat& b, float t);
float angle_between(const Quat& a, const Quat& b);  // degrees

// If lo is above hi the result is hi, where std::clamp would be undefined.
inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
// Lands exactly on the target and does not overshoot: from 2 towards 5 by 1.5 gives 3.5, then 5. A
// negative max_delta would move away from the target.
inline float move_towards(float current, float target, float max_delta) {
    if (std::fabs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

// "(x, y, z)" to a tenth of a metre, for reports and findings.
std::string describe_point(const Vec3& p);

}  // namespace rb
