// OpenGL 3.3 core entry points and the few helpers the renderer shares: 4x4 matrices in the
// engine's axes (+X right, +Y up, +Z forward, column-major for GL) and shader building.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "engine/core/Math.h"

namespace rb::desktop {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;

    // Translation * rotation * scale.
    static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
    // World to camera space for a camera at `pos` turned by `rot` (looking along its +Z).
    static Mat4 view(const Vec3& pos, const Quat& rot);
    // Camera space (+Z forward) to GL clip space.
    static Mat4 perspective(float fov_y_deg, float aspect, float near_clip, float far_clip);
    // Camera space (+Z forward) to clip space for a box of half-width `hw`, half-height `hh`
    // and depth from `near_clip` to `far_clip`.
    static Mat4 ortho(float hw, float hh, float near_clip, float far_clip);
};

// Compiles and links a program; on failure logs the driver's message and returns 0.
GLuint build_program(const char* name, const char* vertex_src, const char* fragment_src);

}  // namespace rb::desktop
