// The renderer's models: each ModelMesh is uploaded once, with a face normal and the part's
// colour at every corner (position, normal, colour), and drawn by every object that shows it.
// A skinned model's corners also carry their bone and how metal their face is.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "app/desktop/Renderer.h"

namespace rb::desktop {

const Renderer::GpuMesh* Renderer::model_mesh(const ModelMesh& m) {
    CachedModel& c = models_[&m];
    if (c.data == m.corners.data() && c.size == m.corners.size()) return c.mesh.count ? &c.mesh : nullptr;
    release(c.mesh);
    c.data = m.corners.data();
    c.size = m.corners.size();
    // Corners that share their place, face and colour are one vertex (a flat quad: four, not six).
    const bool skinned = !m.bones.empty();
    const size_t width = skinned ? 11 : 9;
    struct Key {
        float f[11];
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
    std::vector<float> v;
    std::vector<uint32_t> idx;
    v.reserve(m.corners.size() * width);
    idx.reserve(m.corners.size());
    for (size_t t = 0; t < m.triangle_count() && t * 3 + 2 < m.corners.size(); ++t) {
        const Vec3 &a = m.corners[t * 3], &b = m.corners[t * 3 + 1], &d = m.corners[t * 3 + 2];
        Vec3 n = -cross(b - a, d - a);  // the side the corners run counter-clockwise for
        if (n.length_sq() < 1e-20f) continue;
        n = n.normalized();
        const Color& col = m.colors[t];
        float bone = skinned && t < m.bones.size() ? static_cast<float>(m.bones[t]) : 0.0f;
        float metal = skinned ? metal_of(col) : 0.0f;
        for (const Vec3* p : {&a, &b, &d}) {
            Key k{{p->x, p->y, p->z, n.x, n.y, n.z, col.r, col.g, col.b, bone, metal}};
            auto [it, fresh] = seen.emplace(k, static_cast<uint32_t>(v.size() / width));
            if (fresh) v.insert(v.end(), std::begin(k.f), std::begin(k.f) + width);
            idx.push_back(it->second);
        }
    }
    if (v.empty()) return nullptr;
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = static_cast<GLsizei>(width * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    if (skinned) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    }
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(idx.size());
    for (size_t k = 0; k + 8 < v.size(); k += 9)
        g.radius = std::max(g.radius, Vec3{v[k], v[k + 1], v[k + 2]}.length());
    c.mesh = g;
    return &c.mesh;
}

void Renderer::release_models() {
    for (auto& [k, c] : models_) release(c.mesh);
    models_.clear();
}

}  // namespace rb::desktop
