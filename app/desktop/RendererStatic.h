// Static scenery merged into a few large meshes, so that a level of thousands of pieces costs a
// few draw calls instead of one each. This part builds the merged geometry (no GL here); the
// renderer uploads and draws it.
//
// A piece is merged once it has stood unchanged for a frame and may be merged: opaque, not a
// skinned body, not inside anything with a rigid body or an animation, not too large to cull
// with its neighbours. Pieces are grouped by a square cell of the ground (so culling and the
// shadow pass still leave out what is far away) and by one- or two-sided drawing; the colour,
// the metal look and the shape's own base darkening travel in every vertex, so one draw shows
// pieces of any colour.
//
// The merged batches honour the scene as it changes: every frame each member is checked against
// what was merged (still active and shown, the same place, colour and mesh). A member that was
// switched off, hidden, moved, recoloured or destroyed leaves its batch for good (the batch is
// rebuilt without it) and is drawn on its own from then on, so mission rules and scripts that
// show, hide or move scenery by name work as before.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace rb::desktop {

// Vertices of a model as the renderer draws them: corners sharing place, face normal and colour
// are one vertex. Per vertex: position xyz, normal xyz, colour rgb (and, for a skinned model,
// its bone and how metal its face is: 11 floats; else 9).
void model_vertices(const ModelMesh& m, std::vector<float>& vertices, std::vector<uint32_t>& indices);

// An object whose mesh the renderer draws this frame: active in the hierarchy, shown, with a
// shape and not wholly transparent.
inline bool drawn_mesh(const GameObject& o) {
    return o.mesh && o.mesh->visible && o.mesh->shape != MeshShape::none && o.mesh->color.a > 0.0f &&
           o.active_in_hierarchy();
}

// A skinned model's shadow stand-in: for each bone, the box (in the bone's own space) around
// the corners of its triangles; 8 corners and 12 triangles a bone. Per vertex: position xyz
// and the bone (4 floats).
void bone_boxes(const ModelMesh& m, std::vector<float>& vertices, std::vector<uint32_t>& indices);

class StaticMerge {
public:
    // Floats per merged vertex: world position xyz, world normal xyz, colour rgb (sRGB, the
    // object's tint times the face's), base darkening (1: none), metal (0..1).
    static constexpr size_t k_stride = 11;
    // Side of the ground cells pieces are grouped by, and the largest piece merged (radius):
    // larger ones (ground, terrain) stay their own draw, culled on their own.
    static constexpr float k_cell = 32.0f;
    static constexpr float k_max_radius = 16.0f;
    // Pieces up to this radius (crates, barrels, rocks, bushes, sandbags) are batched apart from
    // the larger ones, so that far off they can be drawn more cheaply without the walls and
    // floors beside them changing.
    static constexpr float k_small_radius = 1.5f;

    // A batch's triangles are kept in runs by the way they face (along each of the six axes,
    // else up, down or one of eight compass sectors): a run whose faces all turn away from the
    // eye is left out before the driver shades a vertex of it, which on a software renderer
    // halves the vertex and triangle set-up work of a field of boxes (the driver's own culling
    // comes after both).
    static constexpr size_t k_facings = 17;  // the last run holds what can face any way
    struct Facing {
        uint32_t first = 0, count = 0;  // into the indices
        Vec3 axis;                      // the faces' mean direction
        float spread = 2;               // the largest |normal - axis| of its faces (2: any)
        Vec3 lo, hi;                    // the box around its triangles
    };
    // True when every face of the run turns away from an eye at `eye` (none can be seen).
    static bool faces_away(const Facing& f, const Vec3& eye);

    struct Batch {
        std::vector<float> vertices;  // k_stride floats each
        std::vector<uint32_t> indices;  // in facing runs
        std::vector<Facing> facings;    // the runs that hold triangles
        Vec3 centre;
        float radius = 0;
        Vec3 lo, hi;  // the box around its vertices
        bool two_sided = false;
        bool small = false;  // small pieces only (k_small_radius)
        bool changed = false;  // rebuilt since the renderer last uploaded it
        size_t members = 0;
    };

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Forgets everything (another scene).
    void clear();
    // Each frame: begin(), then take() for every object whose mesh is drawn (drawn_mesh), then
    // end().
    void begin();
    // True when the object is drawn by a batch this frame (the caller leaves it out).
    bool take(const GameObject& o);
    // Drops members not seen this frame and rebuilds the batches that changed.
    void end();

    // From `p` to the nearest point of the batch's box (0 inside it).
    static float distance_to(const Batch& b, const Vec3& p);

    const std::vector<Batch>& batches() const { return batches_; }
    std::vector<Batch>& batches() { return batches_; }
    size_t merged() const { return merged_; }  // objects drawn by batches last frame

private:
    enum class State : uint8_t { pending, member, never };
    struct Seen {
        uint64_t stamp = 0;
        Color color;
        MeshShape shape = MeshShape::none;
        const void* data = nullptr;  // the triangles' or the model's vertex data
        size_t size = 0;
        bool operator==(const Seen&) const = default;
    };
    struct Slot {
        uint32_t gen = 0;
        State state = State::pending;
        uint32_t batch = 0;
        uint64_t frame = 0;  // last frame the object was taken
        Seen seen;
        const GameObject* object = nullptr;  // valid in the frame it was taken
    };
    struct Member {
        Id id;
    };
    struct Cpu {
        std::vector<float> vertices;  // 6 (primitives, triangles) or 9 (models) floats each
        std::vector<uint32_t> indices;
        size_t stride = 6;
        float radius = 0;
        const void* data = nullptr;  // a model's corners it was built from
        size_t size = 0;
    };
    static Seen seen_of(const GameObject& o);
    bool may_merge(const GameObject& o, const Cpu& g) const;
    const Cpu* geometry(const GameObject& o);
    void leave(Slot& s);
    void rebuild(uint32_t b);

    bool enabled_ = true;
    uint64_t frame_ = 0;
    size_t merged_ = 0;
    std::vector<Slot> slots_;  // by object index
    std::vector<Batch> batches_;
    std::vector<std::vector<Member>> members_;  // per batch
    std::vector<uint8_t> dirty_;                // per batch
    std::unordered_map<uint64_t, uint32_t> by_key_;  // cell and sidedness -> batch
    Cpu primitives_[8];
    std::unordered_map<const ModelMesh*, Cpu> models_;
    Cpu scratch_;  // a triangle mesh's geometry, built when needed
    std::vector<uint32_t> by_facing_[k_facings];  // a rebuild's indices, sorted by facing
    std::vector<Vec3> normals_[k_facings];        // and its faces' normals
};

}  // namespace rb::desktop
