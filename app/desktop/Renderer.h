// The 3D view: the scene's sky, its meshes lit by its lights and its Text3D labels, through
// the active camera, at the player's graphics preset (engine/platform/GraphicsPreset.h).
//
// Small programs: the sky (gradient, horizon haze, sun disc), lit meshes (a variant per
// preset and number of point lights), a depth-only pass into the sun's shadow map, and
// world-space text from the UI font atlas. Lighting runs in linear light and is converted
// back to sRGB once, at the end of each lit pixel. Primitive meshes are built once;
// triangle meshes are uploaded when first seen and kept while their object lives.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/Effects.h"
#include "app/desktop/Gl.h"
#include "app/desktop/Hud.h"
#include "app/desktop/RendererStatic.h"
#include "engine/core/Scene.h"
#include "engine/platform/GraphicsPreset.h"
#include "engine/scene/Models.h"

struct ImFont;

namespace rb {
class Camera;
}

namespace rb::desktop {

// Neutral greys read as metal (0..1): they get a fine speckle and a sharp highlight.
float metal_of(const Color& c);

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL 3.3 context. Makes the view's buffers and shapes; the programs wait
    // for prepare_programs(), which the first view drawn calls if nobody did before.
    bool init();
    // Builds the 3D view's programs, once: the program calls it after the first frame is on
    // screen (a window of menus draws none of them). False (logged) when a shader cannot be
    // built; the view is then only cleared.
    bool prepare_programs();
    void shutdown();

    // Draws the scene (or only a sky when there is no scene or camera) into the current
    // framebuffer of fb_w x fb_h pixels. `font` draws Text3D; null skips it. `hidden`: the
    // UI covers the whole view this frame, so only the buffers are cleared: to `backdrop`, when
    // given (the UI's own backdrop colour, which it then does not draw), else to the sky's.
    // `tint`: the HUD's full-view tints, laid over the view as it is stretched over the window
    // when the preset draws it smaller. Returns whether they were (else the HUD draws them).
    bool draw(const Scene* scene, int fb_w, int fb_h, ImFont* font, bool hidden = false, const Color* backdrop = nullptr,
              const Hud::Tint* tint = nullptr);

    size_t last_draw_calls() const { return draw_calls_; }
    // Meshes of the last frame left out as outside the view or beyond the draw distance.
    size_t last_culled() const { return culled_; }
    size_t last_triangles() const { return triangles_drawn_; }
    // Skinned bodies in view last frame at each detail level (engine/scene/Models.h).
    size_t last_bodies_at(int detail) const { return detail >= 0 && detail < k_model_details ? detail_drawn_[detail] : 0; }
    // The distance, seen through a 60 degree view 720 pixels high, from which a skinned body
    // is drawn at each detail level.
    static constexpr float k_detail_from[k_model_details] = {0.0f, 10.0f, 20.0f, 35.0f};
    // The detail level for a skinned body `distance` metres off, through a view whose half
    // angle has this tangent and that is `view_height` pixels high: it goes by how tall the
    // body stands on screen, so a scope's narrow view draws it finer.
    static int body_detail(float distance, float tan_half_fov, int view_height);
    // Point lights (lamps, flashes) alive last frame.
    size_t last_point_lights() const { return points_.size(); }
    // Static pieces drawn inside merged batches last frame, and the batches drawn for them.
    size_t last_merged() const { return merge_.merged(); }
    size_t last_batches() const { return batches_drawn_; }
    size_t last_far_batches() const { return far_drawn_; }  // of those, small pieces far off
    // The longest a frame has spent building and uploading merged batches, in milliseconds.
    double merge_ms_max() const { return merge_ms_max_; }
    // The frame thread's processor time a frame, in milliseconds, averaged over the frames that
    // drew a view: walking the scene to pick and cull what is drawn, and drawing it (the
    // software renderer's vertex work runs in the draw calls, on this thread).
    double cull_cpu_ms() const { return timed_frames_ ? cull_cpu_ms_ / static_cast<double>(timed_frames_) : 0; }
    double submit_cpu_ms() const { return timed_frames_ ? submit_cpu_ms_ / static_cast<double>(timed_frames_) : 0; }
    // The preset the last frame was drawn at.
    GraphicsPreset last_preset() const { return preset_; }
    // The 3D view's size in pixels last frame (smaller than the window's at the lower presets).
    int last_view_width() const { return drawn_w_; }
    int last_view_height() const { return drawn_h_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float radius = 0;  // of the sphere round its local origin that holds every vertex
    };
    struct CachedTriangles {
        GpuMesh mesh;
        const void* data = nullptr;  // the vertex array it was built from
        size_t size = 0;
        uint64_t used = 0;
    };
    static constexpr int k_max_points = 4;  // point lights on one object
    static constexpr int k_max_bones = 16;  // on one skinned model
    // What a mesh's vertices carry: its own space (rigid), bones (skinned), or already the
    // world with each piece's colour and look (merged static pieces).
    // far: merged small pieces far off, lit per vertex without the surface detail.
    enum class Kind : uint8_t { rigid, skinned, merged, far };
    struct DrawItem {
        const GpuMesh* mesh;
        Mat4 model;
        float normal[9];
        Color color;  // linear
        bool two_sided;
        float depth;  // distance to the camera, for sorting the see-through ones
        float radius;  // around its position
        Vec3 position;
        bool in_view;  // inside the view and the preset's draw distance (else a shadow caster only)
        float metal;
        float local_ao;
        uint8_t point_count;
        uint16_t points[k_max_points];  // into points_, the ones the object is deepest in
        uint32_t first_bone = 0;  // skinned: its bones' matrices in bone_mats_
        uint8_t bone_count = 0;   // 0: a rigid mesh
        Kind kind = Kind::rigid;
        const GpuMesh* shadow_mesh = nullptr;  // casts its shadow with this one instead
        uint32_t batch = 0;  // merged: its batch (drawn by its runs that face the eye)
        int32_t body_run = -1;    // a see-through body: its draw in body_runs_
    };
    // What a preset turns on, and the lit program for each combination, built on first use.
    struct Quality {
        int shadows = 0;     // 0 none, 1 one tap, 2 four taps
        int detail = 0;      // procedural surface tint
        int shadow_size = 0; // texels along a side
        float shadow_reach = 0;  // metres in front of the camera the map covers
        float draw_distance = 0;  // metres: nothing farther is drawn (fog or not)
        float view_scale = 1;    // the 3D view's size against the window's, each way
        // Metres: merged small pieces (crates, rocks, barrels) wholly farther than this are a
        // few pixels each, drawn by a program that lights them per vertex (exact on their flat
        // faces) without the per-pixel surface detail (0: never).
        float fine_distance = 0;
        // Point lights (muzzle flashes, explosions, lamps) on one object, at most k_max_points.
        // None at low: on the software renderer each costs every pixel of what it reaches.
        int point_lights = k_max_points;
    };
    static Quality quality_of(GraphicsPreset p);
    struct Lit {
        GLuint program = 0;
        int points = 0;
        Kind kind = Kind::rigid;
        bool failed = false;
        GLint u_model = -1, u_normal = -1, u_color = -1, u_two = -1, u_point = -1, u_point_color = -1;
        GLint u_metal = -1, u_local_ao = -1;
    };
    struct PointLight {
        Vec3 pos;
        Color color;  // times intensity
        float range;
    };
    struct SkyView {
        Vec3 x, y, z;  // the world view ray per unit of NDC x and y, and at the centre
    };
    GpuMesh upload(const struct Geometry& g);
    static void release(GpuMesh& m);
    const GpuMesh* mesh_for(const GameObject& o);
    // Models (RendererModels.cpp): one upload per model, shared by every object showing it.
    const GpuMesh* model_mesh(const ModelMesh& m);
    // A skinned model's stand-in for the shadow map: a box around each bone's part.
    const GpuMesh* shadow_proxy(const ModelMesh& m);
    static constexpr float k_proxy_shadow_distance = 12.0f;  // metres from the eye
    void release_models();
    void gather_lights(const Scene& scene);
    const Lit* lit_program(int points, Kind kind);
    bool ensure_shadow_map(int size);
    // The offscreen target the 3D view is drawn into when the preset draws it smaller.
    bool ensure_view_target(int w, int h);
    void draw_view(const Scene* scene, int w, int h, ImFont* font, bool hidden);
    void draw_shadow_map(const Vec3& eye, const Vec3& forward);
    void pick_points(DrawItem& item, const Vec3& position, const Vec3& scale, bool unbounded) const;
    void use_lit(const Lit& l, const Mat4& view_proj, const Vec3& eye);
    void draw_sky(const SkyView* view);  // null: a plain top-to-bottom gradient
    void draw_meshes(const Mat4& view_proj, const Vec3& eye, const SkyView* sky, const Quat& rot);
    void draw_texts(const Scene& scene, const Mat4& view_proj, const Vec3& eye, ImFont* font);
    void draw_facing(const StaticMerge::Batch& batch, const Vec3& eye);
    // `linear`: the program works in linear light (the lit meshes), not in sRGB.
    void set_fog_uniforms(GLuint program, const RenderSettings& rs, const Vec3& eye, bool linear);

    // [shadows][detail][points][kind]
    Lit lit_[3][2][k_max_points + 1][4];
    Quality quality_;
    GraphicsPreset preset_ = GraphicsPreset::medium;
    GLuint sky_ = 0, text_ = 0, depth_ = 0, depth_skinned_ = 0, stretch_ = 0, stretch_tint_ = 0;
    GLuint shadow_fbo_ = 0, shadow_tex_ = 0;
    GLuint view_fbo_ = 0, view_color_ = 0, view_depth_ = 0;
    int view_w_ = 0, view_h_ = 0;      // the target's size
    bool view_failed_ = false;
    bool programs_tried_ = false, programs_ok_ = false;  // prepare_programs()
    GLuint view_target_ = 0;           // this frame's: view_fbo_ or the window's
    int drawn_w_ = 0, drawn_h_ = 0;    // the 3D view's size last frame
    const Color* backdrop_ = nullptr;  // this frame's, while hidden
    int shadow_size_ = 0;
    bool shadow_ok_ = false;   // the map was drawn this frame
    bool shadow_failed_ = false;
    Mat4 light_proj_;          // world to the map's [0, 1] cube
    float shadow_texel_ = 0;
    Vec3 sun_dir_;             // toward the sun (zero: no directional light)
    Color sun_color_;          // linear, times intensity
    Color sun_srgb_;           // the light's own colour, for the sky
    GLuint empty_vao_ = 0;
    GLuint text_vao_ = 0, text_vbo_ = 0;
    size_t text_vbo_capacity_ = 0;
    GpuMesh primitives_[8];
    std::unordered_map<uint64_t, CachedTriangles> triangles_;
    struct CachedModel {
        GpuMesh mesh;
        GpuMesh proxy;
        const void* data = nullptr;  // the corners it was built from
        size_t size = 0;
    };
    std::unordered_map<const ModelMesh*, CachedModel> models_;
    const Scene* cached_scene_ = nullptr;
    uint64_t frame_ = 0;

    // Skinned bodies are drawn many to a call: each draw's bodies are a run of entries in a
    // uniform block (RendererBodies.cpp), read by the instance's number.
    static constexpr int k_max_bodies = 64;  // to a draw
    static constexpr size_t k_shadow_body_floats = 3 * 4 * k_max_bones;  // each bone's three rows
    static constexpr size_t k_body_floats = k_shadow_body_floats + 4 + 2 * 4 * k_max_points;  // tint, point lights
    struct BodyRun {
        const GpuMesh* mesh;
        size_t offset;  // floats into the block's buffer
        int count;
        int points;     // point lights a body, the most of the run's
        float alpha;
    };
    int max_bodies_ = 1;
    size_t body_align_ = 4;  // floats: where a run may start
    GLuint body_ubos_[2] = {};  // the lit pass's and the shadow map's, filled once a frame
    std::vector<BodyRun> body_runs_, shadow_runs_;
    std::vector<const DrawItem*> body_items_;
    std::vector<float> body_data_;
    static void bind_bodies_block(GLuint program);
    void write_body(const DrawItem& d, bool lit);
    // Packs `body_items_` into runs and uploads them for the lit pass or the shadow map: the
    // first `grouped` by the mesh each is drawn with, at most max_bodies_ a run, the rest one
    // a run, in their order.
    void pack_bodies(bool lit, size_t grouped, std::vector<BodyRun>& runs);
    void draw_body_runs(const BodyRun* runs, size_t n, const Mat4& view_proj, const Vec3& eye);
    // The bodies in body_items_ into the shadow map.
    void draw_shadow_bodies();
    // One run: its entries of the block in `ubo` (of `stride` floats each), its mesh, instanced.
    void draw_run(const BodyRun& r, GLuint ubo, size_t stride);

    // Reused every frame so that a steady frame allocates nothing.
    std::vector<DrawItem> opaque_, blended_;
    std::vector<Mat4> bone_mats_;  // the skinned items' bones, in their objects' space
    std::vector<float> text_vertices_;
    struct Lights {
        int dir_count = 0;
        float dir[4 * 3], dir_color[4 * 3];
    } lights_;
    std::vector<PointLight> points_;  // every live point light this frame
    RenderSettings render_;
    Effects effects_;
    size_t draw_calls_ = 0;
    size_t triangles_drawn_ = 0;
    size_t detail_drawn_[k_model_details] = {};
    bool body_details_ = true;  // off: every body at full detail
    size_t culled_ = 0;
    // Static scenery merged per ground cell (RendererStatic.h), and each batch's upload.
    StaticMerge merge_;
    std::vector<GpuMesh> batch_meshes_;
    std::vector<GLsizei> run_counts_;  // a merged batch's runs drawn in one call
    std::vector<const void*> run_starts_;
    size_t batches_drawn_ = 0;
    size_t far_drawn_ = 0;
    double merge_ms_max_ = 0;
    double cull_cpu_ms_ = 0, submit_cpu_ms_ = 0;
    uint64_t timed_frames_ = 0;
    uint64_t scene_frames_ = 0;  // drawn since the scene was first seen
    static constexpr uint64_t k_untimed_frames = 10;
    void upload_batches();
    void release_batches();
};

}  // namespace rb::desktop
