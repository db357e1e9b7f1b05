/*
 * Draws short-lived world effects as blended quads, rebuilt on the CPU each frame from the lists
 * in the shared feedback state. draw() turns the live decals and particles into vertices through
 * quad(), appending them to one array in three runs: marks, soft puffs, glowing particles. The
 * array goes to a single vertex buffer, and each run that isn't empty is drawn with its own blend
 * or depth settings. init() must succeed first with a GL context current; until then, and after
 * shutdown(), draw() returns 0.
 */
#include "app/desktop/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kits/shooter/Feedback.h"

namespace rb::desktop {

namespace {

// shape 0: a soft round puff; 1: a hot core (sparks, flashes); 2: a hole or scorch mark.
const char* k_fx_vs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_uv;   // corner (-1..1, -1..1) and shape
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_uv;
out vec4 v_color;
void main() {
    v_world = a_pos;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

// The quad is cut to a disc at r = 1, and the shape value picks the falloff inside it: a soft puff
// at r = 0.5 has alpha 0.75 * 0.75 = 0.5625. Glowing output is added to the picture, so fog fades
// it to black, where it adds nothing; the rest blends toward the fog colour. The 1e-3 floor avoids
// dividing by zero when fog start and end are equal.
const char* k_fx_fs = R"(#version 330 core
in vec3 v_world;
in vec3 v_uv;
in vec4 v_color;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform vec3 u_fog_color;
uniform bool u_glow;
out vec4 o_color;
void main() {
    float r = length(v_uv.xy);
    if (r > 1.0) discard;
    float a;
    vec3 c = v_color.rgb;
    if (v_uv.z < 0.5) {
        a = (1.0 - r * r) * (1.0 - 0.5 * r);
    } else if (v_uv.z < 1.5) {
        a = pow(1.0 - r, 1.5);
        c = mix(c, vec3(1.0), (1.0 - r) * (1.0 - r) * 0.8);
    } else {
        // A dark core with a ragged, lighter rim.
        float ang = atan(v_uv.y, v_uv.x);
        float rim = 0.75 + 0.18 * sin(ang * 7.0) * sin(ang * 3.0 + 1.0);
        a = smoothstep(rim, rim - 0.25, r);
        c *= mix(0.25, 1.0, smoothstep(0.2, rim, r));
    }
    float f = u_fog.z > 0.5 ? clamp((distance(v_world, u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0) : 0.0;
    if (u_glow) {
        o_color = vec4(c * a * v_color.a * (1.0 - f), 1.0);
    } else {
        o_color = vec4(mix(c, u_fog_color, f), a * v_color.a);
    }
}
)";

// The order in quad(), the attribute offsets in init() and the shader's locations must all agree
// with this layout: 40 bytes a vertex, 240 a quad.
constexpr int k_floats = 10;  // position 3, corner and shape 3, colour 4

}  // namespace

bool Effects::init() {
    program_ = build_program("effects", k_fx_vs, k_fx_fs);
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // Bound before the attribute pointers, since each of them records the buffer bound at that
    // moment. It gets its storage in draw().
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = k_floats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    verts_.reserve(static_cast<size_t>(FeedbackState::k_particles + FeedbackState::k_decals) * 6 * k_floats);
    return true;
}

// Zeroing the names makes a second call harmless, as when the destructor follows an explicit call.
// With capacity_ at 0, the first upload after another init() allocates storage again.
void Effects::shutdown() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    vbo_ = vao_ = program_ = 0;
    capacity_ = 0;
}

// ax and ay reach from the centre to the edges, so the quad is twice their length across. The
// corner signs double as the shader's disc coordinates.
void Effects::quad(const Vec3& c, const Vec3& ax, const Vec3& ay, const Color& col, float shape) {
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corners) {
        Vec3 p = c + ax * k[0] + ay * k[1];
        verts_.insert(verts_.end(), {p.x, p.y, p.z, k[0], k[1], shape, col.r, col.g, col.b, col.a});
    }
}

int Effects::draw(const Mat4& view_proj, const Vec3& eye, const Vec3& right, const Vec3& up, const RenderSettings& rs,
                  size_t& triangles) {
    if (!program_) return 0;
    const FeedbackState& fb = Feedback::state();
    const float now = static_cast<float>(Time::time());
    verts_.clear();

    // Holes and scorch marks first (laid on surfaces), then the puffs, then what glows.
    for (const Decal& d : fb.decals) {
        float f = Feedback::fade(d.born, Feedback::k_decal_life, now);
        if (f <= 0) continue;
        Vec3 n = d.normal;
        // On a nearly level face the normal is almost parallel to the up axis and their cross
        // product shrinks toward zero, so a fixed axis is used there.
        Vec3 t = std::fabs(n.y) > 0.9f ? Vec3{1, 0, 0} : cross(Vec3{0, 1, 0}, n).normalized();
        Vec3 b = cross(n, t);
        // Turned by where it is, so neighbouring holes do not all look alike.
        float turn = std::fmod(std::fabs(d.point.x * 12.9898f + d.point.z * 78.233f + d.point.y * 37.719f), 6.2831f);
        Vec3 ax = (t * std::cos(turn) + b * std::sin(turn)) * d.size;
        Vec3 ay = cross(n, ax);
        Color col = d.surface == Surface::metal ? Color{0.18f, 0.17f, 0.16f, 0.9f} : Color{0.06f, 0.05f, 0.04f, 0.85f};
        // Full strength until f drops below a third, then a linear fade: f = 0.1 leaves 0.3 of the
        // alpha.
        col.a *= std::min(1.0f, f * 3);
        quad(d.point, ax, ay, col, 2);
    }
    const size_t decal_floats = verts_.size();
    auto particles = [&](bool glow) {
        for (const Particle& p : fb.particles) {
            if (p.glow != glow) continue;
            float f = Feedback::fade(p.born, p.life, now);
            if (f <= 0) continue;
            float age = now - p.born;
            // Worked out from birth rather than stepped, so the particle list is only read:
            // gravity 10 at age 0.5 gives a drop of 1.25.
            Vec3 at = p.origin + p.velocity * age - Vec3{0, 0.5f * p.gravity * age * age, 0};
            float size = (p.size0 + (p.size1 - p.size0) * (1 - f)) * 0.5f;
            Color col = p.color;
            // Puffs start at 0.3 of their alpha and reach full ramp at f = 0.9125, so they don't
            // pop in.
            col.a *= glow ? f : f * std::min(1.0f, (1 - f) * 8 + 0.3f);
            quad(at, right * size, up * size, col, glow ? 1.0f : 0.0f);
        }
    };
    particles(false);
    const size_t soft_floats = verts_.size();
    particles(true);
    if (verts_.empty()) return 0;

    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = verts_.size() * sizeof(float);
    // Counted in bytes and at least doubled: three quads (720) after one (240) allocate 720, then
    // a fourth (960) allocates 1440.
    if (bytes > capacity_) {
        capacity_ = std::max(bytes, capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
    glUseProgram(program_);
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_view_proj"), 1, GL_FALSE, view_proj.m);
    glUniform3f(glGetUniformLocation(program_, "u_eye"), eye.x, eye.y, eye.z);
    glUniform3f(glGetUniformLocation(program_, "u_fog"), rs.fog_start, rs.fog_end, rs.fog ? 1.0f : 0.0f);
    glUniform3f(glGetUniformLocation(program_, "u_fog_color"), rs.fog_color.r, rs.fog_color.g, rs.fog_color.b);
    GLint u_glow = glGetUniformLocation(program_, "u_glow");
    glBindVertexArray(vao_);
    glEnable(GL_DEPTH_TEST);
    // Still tested against the scene's depth but not written, so overlapping translucent quads
    // don't cut each other out.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    int calls = 0;
    auto run = [&](size_t from, size_t to, bool glow) {
        if (to <= from) return;
        glUniform1i(u_glow, glow ? 1 : 0);
        if (glow) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Offsets are in floats: two marks fill 120, so the next run starts at vertex 12.
        GLsizei n = static_cast<GLsizei>((to - from) / k_floats);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(from / k_floats), n);
        triangles += static_cast<size_t>(n / 3);
        ++calls;
    };
    // Marks sit on their face: pulled toward the camera in depth so they win against it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    run(0, decal_floats, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    run(decal_floats, soft_floats, false);
    run(soft_floats, verts_.size(), true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    return calls;
}

}  // namespace rb::desktop
