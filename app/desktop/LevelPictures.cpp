/*
 * Draws small slanted top-down pictures of the story levels on the processor and hands them out as
 * GL textures, a few steps per frame. A request in texture() puts a level number into a set;
 * make() takes the lowest one, and step_job() carries it from a scene build to a
 * software-rasterised picture and its upload. One job exists at a time. The map of textures also
 * records failures as 0, so a level that has no picture is not tried again until release() empties
 * the map. Uploading and releasing both need the window's GL context to be current.
 */
#include "app/desktop/LevelPictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "app/desktop/Gl.h"
#include "app/desktop/Primitives.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Terrain.h"
#include "game/data/LevelScenes.h"
#include "game/level/LevelHandler.h"
#include "kits/shooter/CharacterDamage.h"

namespace rb::desktop {

namespace {

// Seen from the south, looking north and 60 degrees down: +X to the right of the picture.
const Vec3 k_up_in_picture{0, 0.5f, 0.8660254f};
// The unit view direction, at right angles to k_up_in_picture (0.5 * -0.866 + 0.866 * 0.5 = 0). A
// point's dot product with it is its depth, larger being farther, and a normal with a positive
// product faces away from the viewer.
const Vec3 k_forward{0, -0.8660254f, 0.5f};
// Points toward the sun, not along its rays: a face is brightest when its normal agrees with it.
const Vec3 k_sun = Vec3{-0.45f, 1.0f, -0.55f}.normalized();

struct Tri {
    Vec3 p[3];  // world
    Color color;
};

// The walk starts at the object itself, so `root` counts as inside itself and what is mounted
// directly on it is found too.
bool inside(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Parents are searched as well, so that whatever hangs below a character is left out together with
// it.
bool in_character(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->get_component<CharacterDamage>()) return true;
    return false;
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// What `o` draws, in world space.
void triangles_of(const GameObject& o, std::vector<Tri>& out) {
    const Transform& t = o.transform();
    // Handled before the mesh test below, because an object may carry a terrain and no visible
    // mesh. A terrain whose field cannot be made adds nothing, and the object's mesh is still
    // looked at.
    if (const Terrain* terrain = o.get_component<Terrain>()) {
        HeightField f;
        std::string why;
        if (make_height_field(*terrain, f, why)) {
            std::vector<Vec3> corners;
            std::vector<Color> colors;
            f.triangles(corners, &colors, terrain->low_color, terrain->high_color, terrain->cliff_color,
                        terrain->cliff_slope);
            // Colours are indexed like the corners, but a triangle here has a single colour, so
            // its first corner's is taken.
            for (size_t k = 0; k + 2 < corners.size(); k += 3)
                out.push_back({{t.transform_point(corners[k]), t.transform_point(corners[k + 1]),
                                t.transform_point(corners[k + 2])},
                               colors[k]});
        }
    }
    const MeshData* m = o.mesh ? &*o.mesh : nullptr;
    if (!m || !m->visible || o.rect) return;
    if (m->shape == MeshShape::model && m->model) {
        const ModelMesh& mm = *m->model;
        // A model has three corners but one colour per triangle, hence corners[k * 3] beside
        // colors[k]; the object's own colour tints it.
        for (size_t k = 0; k < mm.triangle_count(); ++k)
            out.push_back({{t.transform_point(mm.corners[k * 3]), t.transform_point(mm.corners[k * 3 + 1]),
                            t.transform_point(mm.corners[k * 3 + 2])},
                           times(mm.colors[k], m->color)});
    } else if (m->shape == MeshShape::triangles) {
        for (size_t k = 0; k + 2 < m->vertices.size(); k += 3)
            out.push_back({{t.transform_point(m->vertices[k]), t.transform_point(m->vertices[k + 1]),
                            t.transform_point(m->vertices[k + 2])},
                           m->color});
    } else if (m->shape != MeshShape::none && m->shape != MeshShape::model) {
        const Geometry g = build_primitive(m->shape);
        // A vertex is six floats, position then normal: vertex 2 has its position in floats 12 to
        // 14.
        auto at = [&](uint32_t i) { return t.transform_point({g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]}); };
        for (size_t k = 0; k + 2 < g.indices.size(); k += 3)
            out.push_back({{at(g.indices[k]), at(g.indices[k + 1]), at(g.indices[k + 2])}, m->color});
    }
}

float picture_x(const Vec3& p) { return p.x; }
float picture_y(const Vec3& p) { return dot(p, k_up_in_picture); }

}  // namespace

bool draw_level_picture(const Scene& scene, const GameObject& level, int size, Picture& out) {
    // Collected in a walk of its own, since the second walk must know every level before it can
    // tell another level's objects from the shared map.
    std::vector<const GameObject*> levels;
    scene.for_each_object([&](GameObject& g) {
        if (g.get_component<game::LevelHandler>()) levels.push_back(&g);
    });
    // What the level places, and what the map shares with every level (its ground, walls and
    // scenery): the characters are left out, they move.
    std::vector<Tri> own, tris;
    std::vector<Vec3> placed;  // where the fight is: the level's characters and the player's spawn
    std::vector<Vec3> pieces;  // where what it places stands (its own ground left out)
    if (const auto* lh = level.get_component<game::LevelHandler>())
        if (const GameObject* spawn = lh->PlayerSpawnPosition.object()) placed.push_back(spawn->transform().position());
    scene.for_each_object([&](GameObject& g) {
        // Comes before characters are skipped on the next line: they are not drawn, but where they
        // stand decides the framing.
        if (g.get_component<CharacterDamage>() && inside(g, level)) placed.push_back(g.transform().position());
        if (in_character(g)) return;
        if (inside(g, level)) {
            // Comparing the count before and after tells whether the object really drew something;
            // only then does its position count as a piece.
            const size_t before = own.size();
            triangles_of(g, own);
            if (own.size() > before && !g.get_component<Terrain>()) pieces.push_back(g.transform().position());
            return;
        }
        for (const GameObject* l : levels)
            if (inside(g, *l)) return;
        // Shared scenery has to be active to be drawn, while the level's own objects above are
        // drawn whether active or not.
        if (g.active_in_hierarchy()) triangles_of(g, tris);
    });
    // Shared ground alone is not enough for a picture: the level itself must have placed something
    // that draws, other than terrain.
    if (pieces.empty() || size <= 0) return false;
    if (placed.empty()) placed = pieces;
    // The picture frames what the level places, with a margin, square.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vec3& p : placed) {
        x0 = std::min(x0, picture_x(p)), x1 = std::max(x1, picture_x(p));
        y0 = std::min(y0, picture_y(p)), y1 = std::max(y1, picture_y(p));
    }
    // World units across the picture: the larger extent plus 30, held between 50 and 300. Extents
    // of 40 by 90 give 120, a single point gives 50, and 400 by 100 gives 300, which cuts off the
    // outer parts.
    const float span = std::clamp(std::max(x1 - x0, y1 - y0) + 30, 50.0f, 300.0f);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    tris.insert(tris.end(), own.begin(), own.end());

    // Drawn at twice the size, then each 2 x 2 block averaged.
    const int n = size * 2;
    // Samples per world unit. A 256 picture has n = 512, so a span of 120 gives about 4.3.
    const float scale = static_cast<float>(n) / span;
    std::vector<float> depth(static_cast<size_t>(n) * n, std::numeric_limits<float>::max());
    std::vector<Color> px(static_cast<size_t>(n) * n, Color{0.13f, 0.16f, 0.2f, 1});
    for (const Tri& t : tris) {
        float u[3], v[3], d[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = (picture_x(t.p[k]) - cx) * scale + n * 0.5f;
            // Rows run downward while the picture's y runs up, so the difference is reversed here
            // and not for u.
            v[k] = (cy - picture_y(t.p[k])) * scale + n * 0.5f;
            d[k] = dot(t.p[k], k_forward);
        }
        const int lo_x = std::max(0, static_cast<int>(std::floor(std::min({u[0], u[1], u[2]}))));
        const int hi_x = std::min(n - 1, static_cast<int>(std::ceil(std::max({u[0], u[1], u[2]}))));
        const int lo_y = std::max(0, static_cast<int>(std::floor(std::min({v[0], v[1], v[2]}))));
        const int hi_y = std::min(n - 1, static_cast<int>(std::ceil(std::max({v[0], v[1], v[2]}))));
        // The box was clipped to the picture, so a triangle wholly outside it ends up with its low
        // bound above its high one.
        if (lo_x > hi_x || lo_y > hi_y) continue;
        // Twice the signed area. Its sign depends on the winding, and dividing the weights by it
        // cancels that, so both windings pass the same inside test. Triangles seen edge-on are
        // dropped before that division.
        const float area = (u[1] - u[0]) * (v[2] - v[0]) - (v[1] - v[0]) * (u[2] - u[0]);
        if (std::fabs(area) < 1e-8f) continue;
        // Lit on the side that faces the viewer (the faces are seen from both sides).
        Vec3 normal = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        if (normal.length_sq() < 1e-12f) continue;
        normal = normal.normalized();
        if (dot(normal, k_forward) > 0) normal = normal * -1.0f;
        // From 0.5 in shade to 1.1 facing the sun; anything above 1 is cut when the bytes are
        // written.
        const float light = 0.5f + 0.6f * std::max(0.0f, dot(normal, k_sun));
        const Color c{t.color.r * light, t.color.g * light, t.color.b * light, 1};
        for (int y = lo_y; y <= hi_y; ++y)
            for (int x = lo_x; x <= hi_x; ++x) {
                const float sx = x + 0.5f, sy = y + 0.5f;
                // Barycentric weights of the sample's centre, which add up to 1; a negative one
                // means the centre lies outside the triangle.
                const float w0 = ((u[1] - sx) * (v[2] - sy) - (v[1] - sy) * (u[2] - sx)) / area;
                const float w1 = ((u[2] - sx) * (v[0] - sy) - (v[2] - sy) * (u[0] - sx)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // The projection is parallel, so depth is linear across the triangle and plain
                // weighting is exact. At equal depth the triangle drawn first stays.
                const float z = w0 * d[0] + w1 * d[1] + w2 * d[2];
                const size_t i = static_cast<size_t>(y) * n + x;
                if (z >= depth[i]) continue;
                depth[i] = z;
                px[i] = c;
            }
    }
    out.size = size;
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    // Only clamps and rounds, with no colour curve applied: 0.5 becomes 128 and 1.1 becomes 255.
    auto srgb = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                // k / 2 picks the row and k % 2 the column of the 2 x 2 block: k = 3 is the lower
                // right sample.
                const Color& c = px[static_cast<size_t>(y * 2 + k / 2) * n + x * 2 + k % 2];
                r += c.r / 4, g += c.g / 4, b += c.b / 4;
            }
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = srgb(r), p[1] = srgb(g), p[2] = srgb(b);
        }
    return true;
}

LevelPictures::LevelPictures(const ContentRoot& root) : root_(root) {}

// Does not delete the GL textures; release() has to be called for that while the context is
// current.
LevelPictures::~LevelPictures() = default;

std::string LevelPictures::scene_of(int n) { return Platform::setting("level_scenes." + std::to_string(n)); }

// Clearing the map also forgets the recorded failures, so a level asked for afterwards is tried
// afresh.
void LevelPictures::release() {
    for (auto& [n, tex] : textures_)
        if (tex) glDeleteTextures(1, &tex);
    textures_.clear();
}

unsigned LevelPictures::texture(int n) {
    // A stored 0 is returned here too, which keeps a failed level from being queued again on each
    // request.
    if (auto it = textures_.find(n); it != textures_.end()) return it->second;
    // Asked for and not made yet: made in the next frames, the lowest number first.
    if (n >= 1 && n <= 21 && !(job_ && job_->level == n)) asked_.insert(n);
    return 0;
}

bool LevelPictures::make(double budget_ms) {
    using clock = std::chrono::steady_clock;
    if (!job_ && asked_.empty()) return true;
    const auto began = clock::now();
    auto since = [](clock::time_point t) { return std::chrono::duration<double, std::milli>(clock::now() - t).count(); };
    do {
        // The queue can hold only levels that turn out to need no job, in which case nothing is
        // left to step.
        if (!job_ && !begin_job()) return true;
        const auto t = clock::now();
        // Read before the step, because the step that finishes a build sets the scene and would
        // otherwise be timed as drawing.
        const bool drawing = job_->scene != nullptr;
        const bool more = step_job();
        if (!more) job_.reset();  // the level's scene goes with its job
        const double ms = since(t);
        (drawing ? draw_ms_ : build_ms_) += ms;
        longest_ms_ = std::max(longest_ms_, ms);
        if (!job_ && asked_.empty()) {
            log_info("pictures of " + std::to_string(made_) + " levels made");
            log_info("level pictures: " + std::to_string(static_cast<int>(build_ms_)) + " ms building their scenes, " +
                     std::to_string(static_cast<int>(draw_ms_)) + " ms drawing, spread over frames (the longest piece " +
                     std::to_string(static_cast<int>(longest_ms_)) + " ms)");
        }
    } while (since(began) < budget_ms);
    return !job_ && asked_.empty();
}

bool LevelPictures::begin_job() {
    while (!asked_.empty()) {
        const int k = *asked_.begin();
        asked_.erase(asked_.begin());
        // The number has already left the queue, so skipping it here drops the request.
        if (textures_.count(k)) continue;
        const std::string name = scene_of(k);
        if (name.empty()) {
            textures_[k] = 0;
            log_warn("no picture of level " + std::to_string(k) + ": its scene is not in the build settings");
            continue;
        }
        job_ = std::make_unique<Job>();
        job_->level = k;
        job_->scene_name = name;
        return true;
    }
    return false;
}

// The stage follows from which pointer is set: neither starts the build, `build` advances it, and
// `scene` alone draws and uploads. Each call does one stage's piece, so make() can stop between
// them; on false the caller discards the job.
bool LevelPictures::step_job() {
    Job& j = *job_;
    const std::string level_name = "Level" + std::to_string(j.level);
    if (!j.scene && !j.build) {
        // Parsing is the one piece of the work that is not split: the map's shared part and
        // this level's file only.
        const std::string wanted = game::level_file(j.level);
        j.build = std::make_unique<SceneBuild>(root_, j.scene_name,
                                               [wanted](const std::string&, const std::string& level_file) { return level_file == wanted; });
        return true;
    }
    if (j.build) {
        // Once the build reports it is finished, the scene moves into the job and drawing waits
        // for the next call. No scene means failure, recorded as 0.
        if (j.build->step(64)) {
            j.scene = j.build->take();
            j.build.reset();
            if (!j.scene) {
                textures_[j.level] = 0;
                log_warn("no picture of level " + std::to_string(j.level) + ": scene " + j.scene_name + " did not build");
                return false;
            }
        }
        return true;
    }
    // Set to 0 first, so the early return below leaves the level marked as tried without a
    // picture.
    unsigned& tex = textures_[j.level];
    tex = 0;
    const GameObject* level = nullptr;
    j.scene->for_each_object([&](GameObject& g) {
        if (!level && g.name() == level_name && g.get_component<game::LevelHandler>()) level = &g;
    });
    Picture pic;
    if (!level || !draw_level_picture(*j.scene, *level, 256, pic)) {
        log_warn("no picture of level " + std::to_string(j.level) + " (scene " + j.scene_name + ")");
        return false;
    }
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The texture has no mipmaps, and GL's default minifying filter would treat it as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The first row uploaded is the picture's top, so v = 0 is the north edge when it is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic.size, pic.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ++made_;
    return false;
}

}  // namespace rb::desktop
