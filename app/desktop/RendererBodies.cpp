// Skinned bodies many to a draw call. Each body's bones are placed in the world on this
// thread (its object's placement folded into each bone: three rows of an affine matrix) and
// written, with its tint and point lights, into a uniform block that the vertex program reads
// by the instance's number. On a software renderer each draw's set-up (validating state,
// uploading its uniforms) is work on the calling thread, as the vertices are: fifty soldiers
// drawn one by one were a hundred such set-ups a frame with their shadows.
#include <algorithm>

#include "app/desktop/Renderer.h"

namespace rb::desktop {

void Renderer::bind_bodies_block(GLuint program) {
    if (!program) return;
    const GLuint block = glGetUniformBlockIndex(program, "Bodies");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
}

void Renderer::write_body(const DrawItem& d, bool lit) {
    for (int b = 0; b < k_max_bones; ++b) {
        const Mat4 w = d.model * bone_mats_[d.first_bone + static_cast<uint32_t>(b)];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) body_data_.push_back(w.at(r, c));
    }
    if (!lit) return;
    body_data_.insert(body_data_.end(), {d.color.r, d.color.g, d.color.b, d.local_ao});
    // Lights the body has fewer of than its run's most are dark (and reach 1 m, not 0).
    for (int i = 0; i < k_max_points; ++i) {
        if (i < d.point_count) {
            const PointLight& l = points_[d.points[i]];
            body_data_.insert(body_data_.end(), {l.pos.x, l.pos.y, l.pos.z, l.range});
        } else {
            body_data_.insert(body_data_.end(), {0.0f, 0.0f, 0.0f, 1.0f});
        }
    }
    for (int i = 0; i < k_max_points; ++i) {
        if (i < d.point_count) {
            const Color& c = points_[d.points[i]].color;
            body_data_.insert(body_data_.end(), {c.r, c.g, c.b, 0.0f});
        } else {
            body_data_.insert(body_data_.end(), {0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
}

void Renderer::pack_bodies(bool lit, size_t grouped, std::vector<BodyRun>& runs) {
    runs.clear();
    body_data_.clear();
    auto mesh_of = [lit](const DrawItem* d) { return !lit && d->shadow_mesh ? d->shadow_mesh : d->mesh; };
    std::sort(body_items_.begin(), body_items_.begin() + static_cast<std::ptrdiff_t>(grouped),
              [&](const DrawItem* a, const DrawItem* b) {
                  if (mesh_of(a) != mesh_of(b)) return mesh_of(a) < mesh_of(b);
                  return a->point_count < b->point_count;
              });
    const size_t stride = lit ? k_body_floats : k_shadow_body_floats;
    for (size_t i = 0; i < body_items_.size(); ++i) {
        const DrawItem& d = *body_items_[i];
        const GpuMesh* mesh = mesh_of(&d);
        const bool join = i < grouped && !runs.empty() && i > 0 && mesh_of(body_items_[i - 1]) == mesh &&
                          runs.back().count < max_bodies_;
        if (!join) {
            // A run starts where a uniform block may be bound.
            body_data_.resize((body_data_.size() + body_align_ - 1) / body_align_ * body_align_, 0.0f);
            runs.push_back({mesh, body_data_.size(), 0, 0, d.color.a});
        }
        BodyRun& r = runs.back();
        ++r.count;
        r.points = std::max(r.points, static_cast<int>(d.point_count));
        write_body(d, lit);
    }
    // Every run is bound with a whole block's room behind it, as the programs declare it.
    if (!runs.empty())
        body_data_.resize(std::max(body_data_.size(), runs.back().offset + static_cast<size_t>(max_bodies_) * stride), 0.0f);
    glBindBuffer(GL_UNIFORM_BUFFER, body_ubos_[lit ? 0 : 1]);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(body_data_.size() * sizeof(float)), body_data_.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void Renderer::draw_body_runs(const BodyRun* runs, size_t n, const Mat4& view_proj, const Vec3& eye) {
    glEnable(GL_CULL_FACE);  // bodies are one-sided
    const Lit* lit = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const BodyRun& r = runs[i];
        const Lit* want = lit_program(r.points, Kind::skinned);
        if (!want) continue;
        if (want != lit) {
            use_lit(*want, view_proj, eye);
            lit = want;
        }
        // The tint is each body's own, in the block; the alpha the run's.
        glUniform4f(lit->u_color, 1, 1, 1, r.alpha);
        draw_run(r, body_ubos_[0], k_body_floats);
    }
}

void Renderer::draw_run(const BodyRun& r, GLuint ubo, size_t stride) {
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, ubo, static_cast<GLintptr>(r.offset * sizeof(float)),
                      static_cast<GLsizeiptr>(static_cast<size_t>(r.count) * stride * sizeof(float)));
    glBindVertexArray(r.mesh->vao);
    glDrawElementsInstanced(GL_TRIANGLES, r.mesh->count, GL_UNSIGNED_INT, nullptr, r.count);
    ++draw_calls_;
    triangles_drawn_ += static_cast<size_t>(r.mesh->count / 3) * static_cast<size_t>(r.count);
}

void Renderer::draw_shadow_bodies() {
    pack_bodies(false, body_items_.size(), shadow_runs_);
    glUseProgram(depth_skinned_);
    // A body and its bone boxes are closed, so the faces turned to the sun hold its nearest
    // depth: those turned away are left out before they are set up (the same map).
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    for (const BodyRun& r : shadow_runs_) draw_run(r, body_ubos_[1], k_shadow_body_floats);
    glDisable(GL_CULL_FACE);
}

}  // namespace rb::desktop
