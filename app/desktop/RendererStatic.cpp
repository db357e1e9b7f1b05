/*
 * Gathers still scenery into shared batches of world-space triangles, and turns models into
 * indexed vertices and per-bone boxes. Each frame runs begin(), then take() once per object, then
 * end(). take() watches an object through its slot and, once it looks the same for two frames
 * running, enters it in the batch of its ground cell. end() drops the members that changed or were
 * not taken and rebuilds the batches marked dirty, sorting their triangles into runs by facing.
 * distance_to() and faces_away() then test a point against those finished boxes and runs.
 */
#include "app/desktop/RendererStatic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/desktop/Primitives.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Animator.h"

namespace rb::desktop {

float metal_of(const Color& c);  // Renderer.cpp

// Vertices are 9 floats, or 11 with bone and metal for a skinned model. Equal corners are found
// through a hash map, so a flat one-coloured quad's six corners become 4 vertices and 6 indices.
void model_vertices(const ModelMesh& m, std::vector<float>& v, std::vector<uint32_t>& idx) {
    const bool skinned = !m.bones.empty();
    const size_t width = skinned ? 11 : 9;
    struct Key {
        float f[11];
        // Compared bit for bit, to agree with the hash, which also reads the bits. An unskinned
        // key has 0 in its last two floats, so they never keep two corners apart.
        bool operator==(const Key& o) const { return std::memcmp(f, o.f, sizeof f) == 0; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            uint32_t b[11];
            std::memcpy(b, k.f, sizeof b);
            size_t h = 1469598103934665603ull;
            for (uint32_t x : b) h = (h ^ x) * 1099511628211ull;
            return h;
        }
    };
    std::unordered_map<Key, uint32_t, Hash> seen;
    v.clear();
    idx.clear();
    v.reserve(m.corners.size() * width);
    idx.reserve(m.corners.size());
    for (size_t t = 0; t < m.triangle_count() && t * 3 + 2 < m.corners.size(); ++t) {
        const Vec3 &a = m.corners[t * 3], &b = m.corners[t * 3 + 1], &d = m.corners[t * 3 + 2];
        Vec3 n = -cross(b - a, d - a);  // the side the corners run counter-clockwise for
        // A triangle with almost no area has no usable normal to scale to length 1. It is dropped
        // whole, so there can be fewer indices than corners.
        if (n.length_sq() < 1e-20f) continue;
        n = n.normalized();
        const Color& col = m.colors[t];
        float bone = skinned && t < m.bones.size() ? static_cast<float>(m.bones[t]) : 0.0f;
        float metal = skinned ? metal_of(col) : 0.0f;
        // A skinned body is lit from each face's own normal (worked out per pixel), so its faces
        // share the corners where their colour and bone meet.
        if (skinned) n = {};
        for (const Vec3* p : {&a, &b, &d}) {
            Key k{{p->x, p->y, p->z, n.x, n.y, n.z, col.r, col.g, col.b, bone, metal}};
            // The number offered is the next free vertex. If the key is already known, emplace
            // leaves the map alone and it->second is the earlier vertex's number.
            auto [it, fresh] = seen.emplace(k, static_cast<uint32_t>(v.size() / width));
            if (fresh) v.insert(v.end(), std::begin(k.f), std::begin(k.f) + static_cast<std::ptrdiff_t>(width));
            idx.push_back(it->second);
        }
    }
}

// Each bone that has triangles gets one box around their corners, in the model's own space: 8
// vertices of 4 floats (position, bone number) and 36 indices. Triangles beyond the end of the
// bone list are left out.
void bone_boxes(const ModelMesh& m, std::vector<float>& v, std::vector<uint32_t>& idx) {
    v.clear();
    idx.clear();
    struct Box {
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        bool any = false;
    };
    std::vector<Box> boxes;
    for (size_t t = 0; t < m.triangle_count() && t < m.bones.size() && t * 3 + 2 < m.corners.size(); ++t) {
        size_t b = m.bones[t];
        // Bone numbers may come in any order and with gaps; a gap leaves a box whose `any` stays
        // false. The reference below is taken after the resize, which can move the boxes.
        if (boxes.size() <= b) boxes.resize(b + 1);
        Box& x = boxes[b];
        x.any = true;
        for (size_t k = 0; k < 3; ++k) {
            const Vec3& p = m.corners[t * 3 + k];
            x.lo = {std::min(x.lo.x, p.x), std::min(x.lo.y, p.y), std::min(x.lo.z, p.z)};
            x.hi = {std::max(x.hi.x, p.x), std::max(x.hi.y, p.y), std::max(x.hi.z, p.z)};
        }
    }
    // Corner k has x from bit 0, y from bit 1, z from bit 2; two triangles a face.
    static const uint32_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (size_t b = 0; b < boxes.size(); ++b) {
        if (!boxes[b].any) continue;
        const Box& x = boxes[b];
        const uint32_t first = static_cast<uint32_t>(v.size() / 4);
        for (int k = 0; k < 8; ++k) {
            // For example k = 5 (bits 0 and 2) gives high x, low y, high z.
            const float c[4] = {(k & 1) ? x.hi.x : x.lo.x, (k & 2) ? x.hi.y : x.lo.y, (k & 4) ? x.hi.z : x.lo.z,
                                static_cast<float>(b)};
            v.insert(v.end(), c, c + 4);
        }
        // The corners of every face run so that the negated cross product used in model_vertices
        // points out of the box. The back-face culling in draw_shadow_bodies relies on that order.
        for (uint32_t f : faces) idx.push_back(first + f);
    }
}

namespace {

// Measured from the piece's origin, not its middle, so it holds however the piece is turned, and a
// shape built far from its origin counts as large.
float radius_of(const std::vector<float>& v, size_t stride) {
    float r = 0;
    for (size_t k = 0; k + 2 < v.size(); k += stride) r = std::max(r, Vec3{v[k], v[k + 1], v[k + 2]}.length());
    return r;
}

// Bits 0 and 1 hold the flags, z's cell starts at bit 2 and x's at bit 34; height plays no part.
// floor keeps the cells on either side of zero apart, and going through uint32_t stops a negative
// z cell from spreading its sign over x's bits: cell -1 fills just bits 2 to 33.
uint64_t key_of(const Vec3& p, bool two_sided, bool small) {
    auto cell = [](float c) { return static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(std::floor(c / StaticMerge::k_cell)))); };
    return (cell(p.x) << 34) | (cell(p.z) << 2) | (small ? 2u : 0u) | (two_sided ? 1u : 0u);
}

// The run a merged triangle goes in, by the face's own normal turned to the side its corners'
// normals point to: one of the six axes when it faces along one (most built pieces: those runs
// have no spread at all), else up, down or one of eight compass sectors; the last run when the
// face has no normal.
size_t facing_of(const std::vector<float>& v, const uint32_t t[3], Vec3& normal) {
    constexpr size_t S = StaticMerge::k_stride;
    auto at = [&](uint32_t i, size_t k) { return Vec3{v[i * S + k], v[i * S + k + 1], v[i * S + k + 2]}; };
    const Vec3 a = at(t[0], 0);
    Vec3 n = cross(at(t[1], 0) - a, at(t[2], 0) - a);
    const Vec3 told = at(t[0], 3) + at(t[1], 3) + at(t[2], 3);
    // `normal` is left as it was here, which does no harm: rebuild() takes no axis from the last
    // run.
    if (n.length_sq() < 1e-20f || told.length_sq() < 1e-12f) return StaticMerge::k_facings - 1;
    if (dot(n, told) < 0) n = -n;
    normal = n.normalized();
    const float axis[3] = {normal.x, normal.y, normal.z};
    // Runs 0 to 5 are +x, -x, +y, -y, +z, -z; a normal of (0, 0, -1) gives 2 * 2 + 1 = 5.
    for (size_t k = 0; k < 3; ++k)
        if (std::fabs(axis[k]) > 0.9999f) return k * 2 + (axis[k] < 0 ? 1 : 0);
    if (normal.y > 0.75f) return 6;
    if (normal.y < -0.75f) return 7;
    // Sectors are 45 degrees wide and centred on their directions, counted from +z towards +x. A
    // normal halfway between the two gives sector 1, run 9. Just either side of -z the rounding
    // gives 4 or -4, and the wrap below makes both 4, run 12.
    const int sector = static_cast<int>(std::floor(std::atan2(normal.x, normal.z) / (k_pi / 4) + 0.5f));
    return 8 + static_cast<size_t>(((sector % 8) + 8) % 8);
}

// How far the piece reaches from its origin, scaled.
float reach_of(const GameObject& o, float radius) {
    Vec3 s = o.transform().lossy_scale();
    return radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Anything that moves the piece on its own: a body physics moves, or an animation.
bool moved_by_something(const GameObject& o) {
    // Parents count too, since a child is carried along by whatever moves them.
    for (const GameObject* p = &o; p; p = p->parent())
        for (const auto& c : p->components()) {
            const Component* k = c.get();
            if (dynamic_cast<const Rigidbody*>(k) || dynamic_cast<const Animator*>(k) ||
                dynamic_cast<const AnimatorPose*>(k) || dynamic_cast<const Animation*>(k))
                return true;
        }
    return false;
}

}  // namespace

// Batches, members and dirty marks share one numbering, so they go together; release_batches drops
// the GPU meshes of the same numbers alongside. The unit shapes in primitives_ are kept, as they
// depend on no object.
void StaticMerge::clear() {
    slots_.clear();
    batches_.clear();
    members_.clear();
    dirty_.clear();
    by_key_.clear();
    models_.clear();
    merged_ = 0;
}

void StaticMerge::begin() {
    ++frame_;
    merged_ = 0;
}

// What take() compares from frame to frame. Geometry is known by its address and size and not by
// its contents; a unit shape has neither, its shape value being enough.
StaticMerge::Seen StaticMerge::seen_of(const GameObject& o) {
    const MeshData& md = *o.mesh;
    Seen s;
    s.stamp = o.transform().pose_stamp();
    s.color = md.color;
    s.shape = md.shape;
    if (md.shape == MeshShape::triangles) {
        s.data = md.vertices.data();
        s.size = md.vertices.size();
    } else if (md.shape == MeshShape::model && md.model) {
        s.data = md.model.get();
        s.size = md.model->corners.size();
    }
    return s;
}

// Gives local-space vertices, or null when there is nothing to draw. Models and unit shapes are
// cached, but loose triangles are built into the one scratch_, so that result lasts only until the
// next such call; use it before asking for another object's.
const StaticMerge::Cpu* StaticMerge::geometry(const GameObject& o) {
    const MeshData& md = *o.mesh;
    if (md.shape == MeshShape::model) {
        if (!md.model) return nullptr;
        Cpu& c = models_[md.model.get()];
        if (c.data != md.model->corners.data() || c.size != md.model->corners.size() || c.vertices.empty()) {
            model_vertices(*md.model, c.vertices, c.indices);
            c.stride = md.model->bones.empty() ? 9 : 11;
            c.radius = radius_of(c.vertices, c.stride);
            c.data = md.model->corners.data();
            c.size = md.model->corners.size();
        }
        return c.vertices.empty() ? nullptr : &c;
    }
    auto keep = [](Geometry&& g, Cpu& c) -> const Cpu* {
        c.vertices = std::move(g.vertices);
        c.indices = std::move(g.indices);
        c.stride = 6;
        c.radius = radius_of(c.vertices, 6);
        return c.indices.empty() ? nullptr : &c;
    };
    if (md.shape == MeshShape::triangles) return keep(build_triangles(md.vertices), scratch_);
    int k = static_cast<int>(md.shape);
    if (k < 0 || k >= 8) return nullptr;
    Cpu& c = primitives_[k];
    if (c.vertices.empty()) return keep(build_primitive(md.shape), c);
    return c.indices.empty() ? nullptr : &c;
}

// Asked once, when a pending piece has held still; a refusal is kept as State::never. The reach
// limit also bounds how far a batch spreads past its cell, since the cell is chosen by the piece's
// origin alone.
bool StaticMerge::may_merge(const GameObject& o, const Cpu& g) const {
    const MeshData& md = *o.mesh;
    if (md.color.a < 0.999f || (g.stride != 6 && g.stride != 9)) return false;  // see-through, skinned
    if (reach_of(o, g.radius) > k_max_radius) return false;
    return !moved_by_something(o);
}

// True means the piece is in a batch this frame. First seen in frame 5, it gives false; unchanged
// in frame 6, it joins and gives true; moved in frame 7, it leaves for good and gives false from
// then on.
bool StaticMerge::take(const GameObject& o) {
    if (!enabled_ || !o.mesh) return false;
    const Id id = o.id();
    if (slots_.size() <= id.index) slots_.resize(id.index + 1);
    Slot& s = slots_[id.index];
    Seen now = seen_of(o);
    // Another object in the slot (or one of another scene in the same place): start afresh.
    if (s.gen != id.gen || s.object != &o) {
        // The former occupant's entry may still be in a batch's list; end() removes it because its
        // generation or state no longer fits the slot.
        s = Slot{};
        s.gen = id.gen;
        s.frame = frame_;
        s.seen = now;
        s.object = &o;
        return false;
    }
    // Steady needs a call in the frame just before. A second call in the same frame would find the
    // slot already stamped and treat a member as changed, so call once per object.
    const bool steady = s.frame + 1 == frame_ && s.seen == now;
    s.object = &o;
    switch (s.state) {
        case State::never:
            s.frame = frame_;
            return false;
        case State::member:
            if (steady) {
                s.frame = frame_;
                ++merged_;
                return true;
            }
            // Giving false in the same frame that end() takes the piece out of its batch keeps it
            // from being both merged and reported as unmerged.
            leave(s);
            s.frame = frame_;
            return false;
        case State::pending:
            break;
    }
    s.frame = frame_;
    // A pending piece that changed stays pending, with its new look as the one to hold.
    if (!steady) {
        s.seen = now;
        return false;
    }
    const Cpu* g = geometry(o);
    if (!g || !may_merge(o, *g)) {
        s.state = State::never;
        return false;
    }
    const bool two_sided = o.mesh->shape == MeshShape::triangles;
    const bool small = reach_of(o, g->radius) <= k_small_radius;
    uint64_t key = key_of(o.transform().position(), two_sided, small);
    // A new key takes the next batch number; the three lists grow together below so that one
    // number serves them all.
    auto [it, fresh] = by_key_.emplace(key, static_cast<uint32_t>(batches_.size()));
    if (fresh) {
        batches_.emplace_back();
        batches_.back().two_sided = two_sided;
        batches_.back().small = small;
        members_.emplace_back();
        dirty_.push_back(0);
    }
    s.state = State::member;
    s.batch = it->second;
    members_[s.batch].push_back({id});
    dirty_[s.batch] = 1;
    ++merged_;
    return true;
}

void StaticMerge::leave(Slot& s) {
    // Once it has changed it stays on its own: scenery that moves or is switched once tends to
    // again, and rebuilding a batch every time would cost more than its draw.
    s.state = State::never;
    dirty_[s.batch] = 1;
}

// Must follow the frame's last take(): a member without this frame's stamp counts as gone.
void StaticMerge::end() {
    for (uint32_t b = 0; b < members_.size(); ++b) {
        auto& list = members_[b];
        size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Member& m) {
                                      if (m.id.index >= slots_.size()) return true;
                                      Slot& s = slots_[m.id.index];
                                      if (s.gen != m.id.gen) return true;  // destroyed, its place reused
                                      if (s.state != State::member || s.batch != b) return true;
                                      if (s.frame != frame_) {  // switched off, hidden or destroyed
                                          s.state = State::never;
                                          return true;
                                      }
                                      return false;
                                  }),
                   list.end());
        if (list.size() != before) dirty_[b] = 1;
        // Done after the sweep, so every member left was passed to take() this frame and its
        // slot's object pointer is current.
        if (dirty_[b]) rebuild(b);
    }
}

// Starts from the pieces each time, because upload_batches frees the batch's vertex and index
// arrays once they are on the GPU.
void StaticMerge::rebuild(uint32_t b) {
    dirty_[b] = 0;
    Batch& batch = batches_[b];
    batch.vertices.clear();
    batch.indices.clear();
    batch.changed = true;
    batch.members = members_[b].size();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Member& m : members_[b]) {
        const GameObject& o = *slots_[m.id.index].object;
        const Cpu* g = geometry(o);
        if (!g) continue;
        const Transform& t = o.transform();
        const Vec3 p = t.position(), sc = t.lossy_scale();
        const Quat r = t.rotation();
        const Color tint = o.mesh->color;
        const float metal = metal_of(tint);
        // Unit shapes darken toward their base; content triangles do not (as drawn on their own).
        const bool base_ao = o.mesh->shape != MeshShape::triangles;
        // Normals are scaled by the inverse so that they stay square to a stretched surface: with
        // scale (2, 1, 1), a normal of (0.71, 0.71, 0) becomes about (0.45, 0.89, 0). An axis
        // scaled to nothing gives 0 in place of a division by zero.
        auto inv = [](float v) { return std::fabs(v) > 1e-6f ? 1.0f / v : 0.0f; };
        const Vec3 is{inv(sc.x), inv(sc.y), inv(sc.z)};
        const uint32_t first = static_cast<uint32_t>(batch.vertices.size() / k_stride);
        for (size_t k = 0; k + g->stride <= g->vertices.size(); k += g->stride) {
            const float* f = &g->vertices[k];
            Vec3 w = p + r * Vec3{f[0] * sc.x, f[1] * sc.y, f[2] * sc.z};
            Vec3 n = r * Vec3{f[3] * is.x, f[4] * is.y, f[5] * is.z};
            float len = n.length();
            n = len > 0 ? n * (1.0f / len) : Vec3{0, 1, 0};
            float cr = 1, cg = 1, cb = 1;
            if (g->stride >= 9) {
                cr = f[6];
                cg = f[7];
                cb = f[8];
            }
            float ao = 1;
            if (base_ao) {
                // Uses the height before scaling: 0.5 at y = -0.5, 0.75 at y = -0.1, and full
                // brightness from y = 0.3 up.
                float e = std::clamp((f[1] + 0.5f) / 0.8f, 0.0f, 1.0f);
                ao = 0.5f + 0.5f * (e * e * (3 - 2 * e));
            }
            // The order must match point_attributes, which reads three triples and then the last
            // two floats as attribute 3.
            const float out[k_stride] = {w.x, w.y, w.z, n.x, n.y, n.z, cr * tint.r, cg * tint.g, cb * tint.b, ao, metal};
            batch.vertices.insert(batch.vertices.end(), out, out + k_stride);
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
        // A mirrored piece's corners run the other way round: turned back, so that its front
        // faces stay the ones its normals point out of.
        const bool mirrored = sc.x * sc.y * sc.z < 0;
        for (size_t k = 0; k + 2 < g->indices.size(); k += 3) {
            uint32_t t[3] = {first + g->indices[k], first + g->indices[k + 1], first + g->indices[k + 2]};
            // Only an odd number of negative axes mirrors: (-1, 1, 1) swaps, while (-1, 1, -1) is
            // a half turn and does not.
            if (mirrored) std::swap(t[1], t[2]);
            Vec3 n;
            const size_t run = batch.two_sided ? k_facings - 1 : facing_of(batch.vertices, t, n);
            by_facing_[run].insert(by_facing_[run].end(), t, t + 3);
            normals_[run].push_back(n);
        }
    }
    batch.facings.clear();
    // Runs are laid end to end in one index list, empty ones skipped: runs of 6 and 12 indices get
    // first 0 and 6. The scratch lists are emptied on the way, ready for the next rebuild.
    for (size_t run = 0; run < k_facings; ++run) {
        std::vector<uint32_t>& idx = by_facing_[run];
        if (idx.empty()) continue;
        Facing f;
        f.first = static_cast<uint32_t>(batch.indices.size());
        f.count = static_cast<uint32_t>(idx.size());
        f.lo = {1e30f, 1e30f, 1e30f};
        f.hi = {-1e30f, -1e30f, -1e30f};
        for (uint32_t i : idx) {
            const float* v = &batch.vertices[size_t{i} * k_stride];
            f.lo = {std::min(f.lo.x, v[0]), std::min(f.lo.y, v[1]), std::min(f.lo.z, v[2])};
            f.hi = {std::max(f.hi.x, v[0]), std::max(f.hi.y, v[1]), std::max(f.hi.z, v[2])};
        }
        if (run + 1 < k_facings) {
            Vec3 sum;
            for (const Vec3& n : normals_[run]) sum = sum + n;
            if (sum.length_sq() > 1e-12f) {
                f.axis = sum.normalized();
                f.spread = 0;
                // The spread is the longest gap between a face's unit normal and the axis: 0 when
                // all are parallel, about 0.17 at 10 degrees, and 2 at most.
                for (const Vec3& n : normals_[run]) f.spread = std::max(f.spread, (n - f.axis).length());
            }
        }
        batch.indices.insert(batch.indices.end(), idx.begin(), idx.end());
        batch.facings.push_back(f);
        idx.clear();
        normals_[run].clear();
    }
    // An emptied batch keeps its number, so those of the others stay valid; upload_batches then
    // sets its mesh's count to 0.
    if (batch.indices.empty()) {
        batch.centre = {};
        batch.radius = 0;
        batch.lo = batch.hi = {};
        return;
    }
    batch.lo = lo;
    batch.hi = hi;
    batch.centre = (lo + hi) * 0.5f;
    batch.radius = (hi - lo).length() * 0.5f;
}

// Distance to the batch's box, 0 inside it. On each axis at most one side is positive: for a box
// from 2 to 5, a point at 1 gives 1 and a point at 7 gives 2.
float StaticMerge::distance_to(const Batch& b, const Vec3& p) {
    const Vec3 d{std::max({b.lo.x - p.x, 0.0f, p.x - b.hi.x}), std::max({b.lo.y - p.y, 0.0f, p.y - b.hi.y}),
                 std::max({b.lo.z - p.z, 0.0f, p.z - b.hi.z})};
    return d.length();
}

// True only when every face of the run must be turned from the eye; false means it may be seen.
// With the eye at the origin, axis +z, spread 0.1 and a box of x and y from -1 to 1 and z from 3
// to 4, nearest is 3 and reach about 4.24, so 3 > 0.42 and the run faces away.
bool StaticMerge::faces_away(const Facing& f, const Vec3& eye) {
    // Two unit normals are never more than 2 apart, so such a spread says nothing about direction.
    if (f.spread >= 2) return false;
    // Over the box, the nearest the run's plane of faces comes to the eye along the axis, and
    // the farthest corner: a face within `spread` of the axis turns away when the first
    // exceeds the spread times the second.
    const Vec3 a = f.axis;
    const float nearest = a.x * ((a.x >= 0 ? f.lo.x : f.hi.x) - eye.x) + a.y * ((a.y >= 0 ? f.lo.y : f.hi.y) - eye.y) +
                          a.z * ((a.z >= 0 ? f.lo.z : f.hi.z) - eye.z);
    const Vec3 far{std::max(std::fabs(f.lo.x - eye.x), std::fabs(f.hi.x - eye.x)),
                   std::max(std::fabs(f.lo.y - eye.y), std::fabs(f.hi.y - eye.y)),
                   std::max(std::fabs(f.lo.z - eye.z), std::fabs(f.hi.z - eye.z))};
    const float reach = far.length();
    // The small margin grows with distance to cover float rounding, so runs seen nearly edge-on
    // count as visible.
    return nearest > f.spread * reach + 1e-4f * (1 + reach);
}

}  // namespace rb::desktop
