// The renderer's models: each ModelMesh is uploaded once, with a face normal and the part's
// colour at every corner (position, normal, colour), and drawn by every object that shows it.
#include <cmath>

#include "app/desktop/Renderer.h"

namespace rb::desktop {

const Renderer::GpuMesh* Renderer::model_mesh(const ModelMesh& m) {
    CachedModel& c = models_[&m];
    if (c.data == m.corners.data() && c.size == m.corners.size()) return c.mesh.count ? &c.mesh : nullptr;
    release(c.mesh);
    c.data = m.corners.data();
    c.size = m.corners.size();
    std::vector<float> v;
    v.reserve(m.corners.size() * 9);
    for (size_t t = 0; t < m.triangle_count() && t * 3 + 2 < m.corners.size(); ++t) {
        const Vec3 &a = m.corners[t * 3], &b = m.corners[t * 3 + 1], &d = m.corners[t * 3 + 2];
        Vec3 n = -cross(b - a, d - a);  // the side the corners run counter-clockwise for
        if (n.length_sq() < 1e-20f) continue;
        n = n.normalized();
        const Color& col = m.colors[t];
        for (const Vec3* p : {&a, &b, &d}) v.insert(v.end(), {p->x, p->y, p->z, n.x, n.y, n.z, col.r, col.g, col.b});
    }
    if (v.empty()) return nullptr;
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // Drawn by index like every other mesh: 0, 1, 2, ...
    std::vector<uint32_t> idx(v.size() / 9);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(idx.size());
    c.mesh = g;
    return &c.mesh;
}

void Renderer::release_models() {
    for (auto& [k, c] : models_) release(c.mesh);
    models_.clear();
}

}  // namespace rb::desktop
