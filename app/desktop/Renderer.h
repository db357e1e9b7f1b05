// The 3D view: the scene's sky, its meshes lit by its lights (Lambert, with ambient and
// distance fog) and its Text3D labels, through the active camera.
//
// Three small programs: the sky (a full-screen gradient), lit meshes, and world-space text
// from the UI font atlas. Primitive meshes are built once; triangle meshes are uploaded when
// first seen and kept while their object lives.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/desktop/Gl.h"
#include "engine/core/Scene.h"

struct ImFont;

namespace rb {
class Camera;
}

namespace rb::desktop {

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL 3.3 context. False (logged) when a shader cannot be built.
    bool init();
    void shutdown();

    // Draws the scene (or only a sky when there is no scene or camera) into the current
    // framebuffer of fb_w x fb_h pixels. `font` draws Text3D; null skips it.
    void draw(const Scene* scene, int fb_w, int fb_h, ImFont* font);

    size_t last_draw_calls() const { return draw_calls_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct CachedTriangles {
        GpuMesh mesh;
        const void* data = nullptr;  // the vertex array it was built from
        size_t size = 0;
        uint64_t used = 0;
    };
    struct DrawItem {
        const GpuMesh* mesh;
        Mat4 model;
        float normal[9];
        Color color;
        bool two_sided;
        float depth;  // distance to the camera, for sorting the see-through ones
    };

    GpuMesh upload(const struct Geometry& g);
    static void release(GpuMesh& m);
    const GpuMesh* mesh_for(const GameObject& o);
    void gather_lights(const Scene& scene, const Vec3& eye);
    void draw_sky(const Scene* scene, const Mat4* inv_view_proj);
    void draw_meshes(const Mat4& view_proj, const Vec3& eye);
    void draw_texts(const Scene& scene, const Mat4& view_proj, const Vec3& eye, ImFont* font);
    void set_fog_uniforms(GLuint program, const RenderSettings& rs, const Vec3& eye);

    GLuint lit_ = 0, sky_ = 0, text_ = 0;
    GLuint empty_vao_ = 0;
    GLuint text_vao_ = 0, text_vbo_ = 0;
    size_t text_vbo_capacity_ = 0;
    GpuMesh primitives_[8];
    std::unordered_map<uint64_t, CachedTriangles> triangles_;
    const Scene* cached_scene_ = nullptr;
    uint64_t frame_ = 0;

    // Reused every frame so that a steady frame allocates nothing.
    std::vector<DrawItem> opaque_, blended_;
    std::vector<float> text_vertices_;
    struct Lights {
        int dir_count = 0, point_count = 0;
        float dir[4 * 3], dir_color[4 * 3];
        float point[8 * 4], point_color[8 * 3];
    } lights_;
    struct PointCandidate {
        Vec3 pos;
        Color color;
        float range;
        float score;
    };
    std::vector<PointCandidate> points_;
    RenderSettings render_;
    size_t draw_calls_ = 0;
};

}  // namespace rb::desktop
