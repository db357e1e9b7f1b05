// The renderer's models: each ModelMesh is uploaded once, with a face normal and the part's
// colour at every corner (position, normal, colour), and drawn by every object that shows it.
// A skinned model's corners also carry their bone and how metal their face is.
#include <algorithm>
#include <cmath>

#include "app/desktop/Renderer.h"
#include "app/desktop/RendererStatic.h"

namespace rb::desktop {

namespace {
// The bound vertex array reads position, normal and colour (3 floats each) and, with `extra`,
// two more floats at attribute 3, from vertices of `width` floats.
void point_attributes(size_t width, bool extra) {
    const GLsizei stride = static_cast<GLsizei>(width * sizeof(float));
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a * 3 * sizeof(float)));
    }
    if (extra) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    }
}
}  // namespace

const Renderer::GpuMesh* Renderer::model_mesh(const ModelMesh& m) {
    CachedModel& c = models_[&m];
    if (c.data == m.corners.data() && c.size == m.corners.size()) return c.mesh.count ? &c.mesh : nullptr;
    release(c.mesh);
    release(c.proxy);
    c.data = m.corners.data();
    c.size = m.corners.size();
    // Corners that share their place, face and colour are one vertex (a flat quad: four, not six).
    const bool skinned = !m.bones.empty();
    const size_t width = skinned ? 11 : 9;
    std::vector<float> v;
    std::vector<uint32_t> idx;
    model_vertices(m, v, idx);
    if (v.empty()) return nullptr;
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    point_attributes(width, skinned);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(idx.size());
    for (size_t k = 0; k + 8 < v.size(); k += width)
        g.radius = std::max(g.radius, Vec3{v[k], v[k + 1], v[k + 2]}.length());
    c.mesh = g;
    return &c.mesh;
}

// Merged static batches: world positions, normals, colours and each piece's look (11 floats).
void Renderer::upload_batches() {
    auto& batches = merge_.batches();
    if (batch_meshes_.size() < batches.size()) batch_meshes_.resize(batches.size());
    for (size_t b = 0; b < batches.size(); ++b) {
        StaticMerge::Batch& batch = batches[b];
        if (!batch.changed) continue;
        batch.changed = false;
        GpuMesh& g = batch_meshes_[b];
        if (batch.indices.empty()) {
            g.count = 0;
            continue;
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            point_attributes(StaticMerge::k_stride, true);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        } else {
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(float)),
                     batch.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(uint32_t)),
                     batch.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(batch.indices.size());
        g.radius = batch.radius;
        // Uploaded: the CPU copy is rebuilt from the pieces whenever the batch changes.
        std::vector<float>().swap(batch.vertices);
        std::vector<uint32_t>().swap(batch.indices);
    }
}

void Renderer::release_batches() {
    for (GpuMesh& g : batch_meshes_) release(g);
    batch_meshes_.clear();
    merge_.clear();
}

const Renderer::GpuMesh* Renderer::shadow_proxy(const ModelMesh& m) {
    if (!model_mesh(m)) return nullptr;  // also rebuilds the cache entry when the model changed
    CachedModel& c = models_[&m];
    if (c.proxy.count) return &c.proxy;
    if (c.proxy.vao) return nullptr;  // built before, and empty
    std::vector<float> v;
    std::vector<uint32_t> idx;
    bone_boxes(m, v, idx);
    GpuMesh& g = c.proxy;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = 4 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(idx.size());
    return g.count ? &g : nullptr;
}

void Renderer::release_models() {
    for (auto& [k, c] : models_) {
        release(c.mesh);
        release(c.proxy);
    }
    models_.clear();
}

}  // namespace rb::desktop
