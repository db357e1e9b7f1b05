// The shooter kit's world effects in the 3D view: bullet holes and scorch marks (flat quads
// on the struck face, fading), and particles (camera-facing quads: dust, smoke, blood, and
// glowing sparks, muzzle flashes and fire added on top). Two draw calls at most per list,
// from one buffer refilled each frame (its storage kept, so a steady fight allocates nothing).
#pragma once

#include <vector>

#include "app/desktop/Gl.h"
#include "engine/core/Scene.h"

namespace rb::desktop {

class Effects {
public:
    bool init();
    void shutdown();
    ~Effects() { shutdown(); }

    // After the opaque meshes, with the depth buffer still holding them. `fog_linear` is the
    // fog colour in linear light. Returns the draw calls made; adds the triangles drawn.
    int draw(const Mat4& view_proj, const Vec3& eye, const Vec3& right, const Vec3& up, const RenderSettings& rs,
             size_t& triangles);

private:
    void quad(const Vec3& c, const Vec3& ax, const Vec3& ay, const Color& col, float shape);
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    std::vector<float> verts_;
};

}  // namespace rb::desktop
