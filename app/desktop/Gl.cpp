/*
 * Builds the matrices that carry points from model to clip space, and turns shader source into
 * linked GL programs. Matrices act on column vectors, so in a product the right-hand one applies
 * first: projection * view * model. The shader half needs a current GL context, and reports
 * failure as a logged message and a 0 handle, with the objects it made already deleted.
 */
#include "app/desktop/Gl.h"

#include <cmath>
#include <vector>

#include "engine/core/Log.h"

namespace rb::desktop {

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Mat4 Mat4::trs(const Vec3& t, const Quat& r, const Vec3& s) {
    // The rotated unit axes, each scaled, are the columns of the result; this gives rotation *
    // scale without a full multiply.
    Vec3 ax = r * Vec3{1, 0, 0}, ay = r * Vec3{0, 1, 0}, az = r * Vec3{0, 0, 1};
    Mat4 m;
    m.at(0, 0) = ax.x * s.x; m.at(1, 0) = ax.y * s.x; m.at(2, 0) = ax.z * s.x;
    m.at(0, 1) = ay.x * s.y; m.at(1, 1) = ay.y * s.y; m.at(2, 1) = ay.z * s.y;
    m.at(0, 2) = az.x * s.z; m.at(1, 2) = az.y * s.z; m.at(2, 2) = az.z * s.z;
    m.at(0, 3) = t.x; m.at(1, 3) = t.y; m.at(2, 3) = t.z;
    return m;
}

// Inverts the camera's placement directly: the axes go in as rows, which undoes a rotation only
// while `rot` is of unit length. An unturned camera at z = 5 sees a world point at z = 8 at depth
// 3.
Mat4 Mat4::view(const Vec3& pos, const Quat& rot) {
    Vec3 ax = rot * Vec3{1, 0, 0}, ay = rot * Vec3{0, 1, 0}, az = rot * Vec3{0, 0, 1};
    Mat4 m;
    m.at(0, 0) = ax.x; m.at(0, 1) = ax.y; m.at(0, 2) = ax.z; m.at(0, 3) = -dot(ax, pos);
    m.at(1, 0) = ay.x; m.at(1, 1) = ay.y; m.at(1, 2) = ay.z; m.at(1, 3) = -dot(ay, pos);
    m.at(2, 0) = az.x; m.at(2, 1) = az.y; m.at(2, 2) = az.z; m.at(2, 3) = -dot(az, pos);
    return m;
}

Mat4 Mat4::perspective(float fov_y_deg, float aspect, float n, float f) {
    // Keeps the tangent away from zero and from its pole at 90 degrees.
    float fov = clampf(fov_y_deg, 1.0f, 179.0f);
    float t = 1.0f / std::tan(fov * k_deg2rad * 0.5f);
    Mat4 m;
    m.m[0] = t / aspect;
    m.m[5] = t;
    // The camera looks along +Z, so w = z and depth runs -1 at near to +1 at far.
    m.at(2, 2) = (f + n) / (f - n);
    // With n = 1 and f = 3 the row is 2z - 3: z = 1 gives -1 over w = 1, and z = 3 gives 3 over w
    // = 3, so +1.
    m.at(2, 3) = -2 * f * n / (f - n);
    m.at(3, 2) = 1;
    m.at(3, 3) = 0;
    return m;
}

Mat4 Mat4::ortho(float hw, float hh, float n, float f) {
    Mat4 m;
    m.m[0] = 1.0f / hw;
    m.m[5] = 1.0f / hh;
    // w stays 1 here, so depth is linear: n = 1, f = 3 gives z - 2, which is -1 at near and +1 at
    // far.
    m.at(2, 2) = 2.0f / (f - n);
    m.at(2, 3) = -(f + n) / (f - n);
    return m;
}

namespace {

GLuint compile(const char* name, GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed char, so an empty log still reads as a terminated string.
        std::vector<char> msg(static_cast<size_t>(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, msg.data());
        log_error(std::string("shader ") + name + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                  " does not compile: " + msg.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint build_program(const char* name, const char* vertex_src, const char* fragment_src) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex_src);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment_src);
    // Checked only after both stages were compiled, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion; GL frees it along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> msg(static_cast<size_t>(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, msg.data());
        log_error(std::string("shader ") + name + " does not link: " + msg.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace rb::desktop
