/*
 * Draws one level from above into a square PNG. The content is loaded and the whole scene built in
 * memory, then the ground area is measured from the level's objects and the shared ground that
 * touches them. A Canvas maps world x and z to pixels and is painted in layers, each over the
 * last: structures, navigation mesh, trigger zones, characters, then the numbered steps. The order
 * of the layers therefore decides what stays visible. The object pointers gathered on the way
 * point into the scene, which must live until the drawing is done.
 */
#include "app/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/physics/TriggerRelay.h"
#include "engine/scene/SceneFile.h"
#include "game/level/LevelHandler.h"
#include "game/missions/MissionRules.h"
#include "game/missions/NavCheck.h"
#include "game/player/CharacterDeath.h"
#include "game/player/InputControl.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/NpcAI.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace rb {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The shade is applied before the clamp, so a bright colour stops at 255 and does not wrap round.
// Adding 0.5 rounds to nearest: a channel of 0.5 with shade 1.15 is 146.6, stored as 147.
Rgb rgb(const Color& c, float shade = 1) {
    auto ch = [&](float v) { return static_cast<uint8_t>(std::clamp(v * shade, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// Digits 0-9 in a 3 x 5 grid, one row of three bits a line, top first.
constexpr uint8_t k_digits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// A square RGB picture, three bytes a pixel, top row first. Every drawing method ends in put,
// which drops pixels outside the picture, so shapes may reach past the edges.
class Canvas {
public:
    Canvas(int size, float x0, float z0, float x1, float z1) : n_(size), px_(size * size * 3, 0) {
        // Square pixels: the longer side fills the picture.
        const float span = std::max(x1 - x0, z1 - z0);
        // One scale serves both axes. An area 64 m wide and 40 m deep in 1024 pixels gets 16
        // pixels a metre, and the shorter side is centred with 12 m to spare on either side. The
        // span must be above zero; run_map's padding of 4 m a side makes it at least 8 m.
        scale_ = static_cast<float>(size) / span;
        x0_ = (x0 + x1) / 2 - span / 2;
        z1_ = (z0 + z1) / 2 + span / 2;
    }
    float px_per_m() const { return scale_; }
    // World x to the right, world z up the picture.
    float u(float x) const { return (x - x0_) * scale_; }
    // Picture rows count downwards while z grows upwards, so the distance is taken from the top
    // edge z1_.
    float v(float z) const { return (z1_ - z) * scale_; }

    // Blends towards c by a: at 0.5 a channel of 24 painted with 200 becomes 112, and at 1 it is
    // replaced. Painting the same pixel again blends again.
    void put(int x, int y, Rgb c, float a = 1) {
        if (x < 0 || y < 0 || x >= n_ || y >= n_) return;
        uint8_t* p = &px_[static_cast<size_t>((y * n_ + x) * 3)];
        p[0] = static_cast<uint8_t>(p[0] + (c.r - p[0]) * a);
        p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * a);
        p[2] = static_cast<uint8_t>(p[2] + (c.b - p[2]) * a);
    }
    void fill(Rgb c) {
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) put(x, y, c);
    }
    // A convex polygon in picture coordinates.
    void polygon(const std::vector<std::pair<float, float>>& pts, Rgb c, float a = 1) {
        // The bounding box limits the pixels tested, and the loops below cut it to the picture, so
        // a large shape costs no more than the picture's own pixels.
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
        for (auto [x, y] : pts) {
            lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
        }
        const size_t k = pts.size();
        for (int y = std::max(0, static_cast<int>(lo_y)); y <= std::min(n_ - 1, static_cast<int>(hi_y)); ++y)
            for (int x = std::max(0, static_cast<int>(lo_x)); x <= std::min(n_ - 1, static_cast<int>(hi_x)); ++x) {
                // The pixel's centre decides, not its corner.
                const float sx = x + 0.5f, sy = y + 0.5f;
                bool pos = false, neg = false;
                for (size_t i = 0; i < k; ++i) {
                    auto [ax, ay] = pts[i];
                    auto [bx, by] = pts[(i + 1) % k];
                    // The sign of this cross product tells on which side of the edge the centre
                    // lies. A centre inside a convex shape never sees both signs, whichever way
                    // round the points run. Zero, a centre exactly on an edge, counts as inside.
                    const float e = (bx - ax) * (sy - ay) - (by - ay) * (sx - ax);
                    pos |= e > 0, neg |= e < 0;
                }
                if (!(pos && neg)) put(x, y, c, a);
            }
    }
    // Stamps a small square at points along the line. Width 1 gives r = 0, a single pixel; width 3
    // gives r = 1, a 3 x 3 square.
    void line(float ax, float ay, float bx, float by, Rgb c, float width = 1, float a = 1) {
        const float len = std::hypot(bx - ax, by - ay);
        // Two samples for each pixel of length leave no gaps, and at least one step keeps the
        // division below valid when both ends meet. Samples share pixels, so a faint line comes
        // out stronger than its a: two hits at 0.12 blend to about 0.23.
        const int steps = std::max(1, static_cast<int>(len * 2));
        const int r = static_cast<int>(width / 2);
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const int x = static_cast<int>(ax + (bx - ax) * t), y = static_cast<int>(ay + (by - ay) * t);
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) put(x + dx, y + dy, c, a);
        }
    }
    // Each pixel is visited once, so unlike a line a translucent disc blends by exactly a.
    void disc(float cx, float cy, float rad, Rgb c, float a = 1) {
        for (int y = static_cast<int>(cy - rad) - 1; y <= static_cast<int>(cy + rad) + 1; ++y)
            for (int x = static_cast<int>(cx - rad) - 1; x <= static_cast<int>(cx + rad) + 1; ++x)
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= rad) put(x, y, c, a);
    }
    // Centres the number on (cx, cy). The value must not be negative, since each character is used
    // as an index into the digit table; the step count it is given starts at 1.
    void number(float cx, float cy, int value, Rgb c, int cell) {
        const std::string s = std::to_string(value);
        // A digit takes three cells and a gap of one, with no gap after the last: 12 at cell size
        // 3 is (2 * 4 - 1) * 3 = 21 pixels wide and 15 high.
        const float w = static_cast<float>(s.size() * 4 - 1) * cell;
        float x = cx - w / 2;
        const float y = cy - 2.5f * cell;
        for (char ch : s) {
            const auto& g = k_digits[ch - '0'];
            // Bit 4 is the left column, 2 the middle and 1 the right. The second row of the digit
            // 1 is 6, which lights left and middle.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g[row] & (4 >> col))
                        for (int dy = 0; dy < cell; ++dy)
                            for (int dx = 0; dx < cell; ++dx)
                                put(static_cast<int>(x) + col * cell + dx, static_cast<int>(y) + row * cell + dy, c);
            x += 4.0f * cell;
        }
    }
    bool write(const std::string& file) const {
        // The rows are packed without padding, so the stride is three bytes times the width.
        return stbi_write_png(file.c_str(), n_, n_, 3, px_.data(), n_ * 3) != 0;
    }

private:
    int n_;
    std::vector<uint8_t> px_;
    float scale_ = 1, x0_ = 0, z1_ = 0;
};

// Collects the object itself first, then its descendants, each parent before its children.
void subtree(const GameObject& o, std::vector<const GameObject*>& out) {
    out.push_back(&o);
    for (const GameObject* c : o.children()) subtree(*c, out);
}

// An object counts as inside itself, so a level's own root belongs to the level.
bool inside(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// The four corners, on the ground plane, of a unit box placed by the object's transform
// (scaled by `size` and moved by `center` in the object's own space).
std::vector<Vec3> footprint(const GameObject& o, const Vec3& size = {1, 1, 1}, const Vec3& center = {}) {
    // The corners go round the box in order, so neighbours in the list, and the last with the
    // first, share an edge. The polygon test and the outlines rely on that. The points are taken
    // on the box's top face; the callers use only their x and z.
    std::vector<Vec3> c;
    for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
        c.push_back(o.transform().transform_point({center.x + sx * size.x, center.y + 0.5f * size.y, center.z + sz * size.z}));
    return c;
}

// Starts inside out, so the first point added sets all four sides and empty() can tell that none
// was added. Areas that only touch at an edge still meet.
struct Extent {
    float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
    void add(const Vec3& p) { x0 = std::min(x0, p.x), z0 = std::min(z0, p.z), x1 = std::max(x1, p.x), z1 = std::max(z1, p.z); }
    bool meets(const Extent& e) const { return x0 <= e.x1 && e.x0 <= x1 && z0 <= e.z1 && e.z0 <= z1; }
    bool empty() const { return x0 > x1; }
};

// Boxes, planes and cylinders count with their whole footprint. Other shapes, and objects without
// a mesh, count as the single point of their position.
Extent extent_of(const GameObject& o) {
    Extent e;
    if (o.mesh && (o.mesh->shape == MeshShape::box || o.mesh->shape == MeshShape::plane ||
                   o.mesh->shape == MeshShape::cylinder))
        for (const Vec3& p : footprint(o)) e.add(p);
    else
        e.add(o.transform().position());
    return e;
}

// Gives the scene's name and the name of the level's object in it. Level07 and 7 both become the
// number 7, which looks up level_scenes.7 and names the object Level7. A number with no scene in
// the settings is refused like a malformed one.
std::optional<std::pair<std::string, std::string>> level_of(const std::string& arg, const BuildSettings& settings) {
    std::string digits = arg;
    if (digits.rfind("Level", 0) == 0) digits = digits.substr(5);
    if (arg == "Survival") return std::pair{settings.get("map_scenes.1", "GamePlay"), std::string("SurvivalLevel")};
    // At most two digits get through, so the conversion below can neither fail nor overflow.
    if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
    const int n = std::stoi(digits);
    if (n < 1 || n > 21) return std::nullopt;
    const std::string scene = settings.get("level_scenes." + std::to_string(n));
    if (scene.empty()) return std::nullopt;
    return std::pair{scene, "Level" + std::to_string(n)};
}

}  // namespace

// Returns 2 when the argument names no level, 1 when the content, the scene or the picture fails,
// and 0 once the file is written.
int run_map(const Options& o, const std::string& level, const std::string& file) {
    register_all_components();
    ContentRoot root(o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir));
    std::vector<LoadError> errors;
    auto settings = load_build_settings(root, errors);
    if (!settings) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
        return 1;
    }
    auto which = level_of(level, *settings);
    if (!which) {
        std::fprintf(stderr, "ridgeback: --map: no level \"%s\" (1 to 21, LevelNN or Survival)\n", level.c_str());
        return 2;
    }
    // The scene is built in portions, and nothing else runs here, so the loop just drives it to
    // its end. The result may only be taken after that; it is null when the build failed.
    SceneBuild b(root, which->first);
    while (!b.step(1 << 20)) {
    }
    auto scene = b.take();
    if (!scene) {
        for (auto& e : b.errors()) std::fprintf(stderr, "%s\n", e.str().c_str());
        return 1;
    }
    std::vector<LoadError> rule_errors;
    // Stays empty without a rules file or when the file does not load. The map is still drawn
    // then, with the mission objects numbered in scene tree order.
    std::optional<game::MissionRules> rules;
    if (std::filesystem::exists(game::MissionRules::file_of(root)))
        rules = game::MissionRules::load(game::MissionRules::file_of(root), rule_errors);

    const GameObject* lv = nullptr;
    scene->for_each_object([&](GameObject& g) {
        // Both the name and the handler must match, because the handler supplies the enemy packs
        // and the spawn point used below. The first match is kept.
        if (!lv && g.name() == which->second && g.get_component<game::LevelHandler>()) lv = &g;
    });
    if (!lv) {
        std::fprintf(stderr, "ridgeback: --map: scene %s has no level %s\n", which->first.c_str(), which->second.c_str());
        return 1;
    }
    const game::LevelHandler& lh = *lv->get_component<game::LevelHandler>();
    std::vector<const GameObject*> own;
    subtree(*lv, own);

    // The picture covers the level and the map's ground under it.
    Extent ext;
    for (const GameObject* g : own) {
        Extent e = extent_of(*g);
        if (!e.empty()) ext.add({e.x0, 0, e.z0}), ext.add({e.x1, 0, e.z1});
    }
    std::vector<const GameObject*> shared;
    std::vector<const GameObject*> levels;
    // All levels of the scene are gathered, not just the wanted one, so that the structures of the
    // others can be left out of the shared ground.
    scene->for_each_object([&](GameObject& g) {
        if (g.get_component<game::LevelHandler>()) levels.push_back(&g);
    });
    // Twice: the ground under the level brings the walls at its edges.
    for (int pass = 0; pass < 2; ++pass) {
        // The list is collected afresh in each pass, so nothing is in it twice, and the area grows
        // only after a collection is complete. For a level spanning x 0 to 20 on ground spanning 0
        // to 60, the first pass takes the ground and the second also takes a wall at 58.
        shared.clear();
        scene->for_each_object([&](GameObject& g) {
            for (const GameObject* l : levels)
                if (inside(g, *l)) return;
            if (g.rect || !g.mesh || !g.mesh->visible) return;
            if (extent_of(g).meets(ext)) shared.push_back(&g);
        });
        for (const GameObject* g : shared) {
            Extent e = extent_of(*g);
            ext.add({e.x0, 0, e.z0}), ext.add({e.x1, 0, e.z1});
        }
    }
    const float pad = 4;
    Canvas cv(1024, ext.x0 - pad, ext.z0 - pad, ext.x1 + pad, ext.z1 + pad);
    cv.fill({24, 26, 30});
    auto uv = [&](const Vec3& p) { return std::pair{cv.u(p.x), cv.v(p.z)}; };

    // Structures, lowest first, shaded by the height of their top.
    std::vector<const GameObject*> solids;
    for (const GameObject* g : shared) solids.push_back(g);
    for (const GameObject* g : own)
        if (g->mesh && g->mesh->visible) solids.push_back(g);
    // The local point half a unit up is the top of a unit shape, so its world height includes
    // scale and rotation.
    auto top = [](const GameObject* g) { return g->transform().transform_point({0, 0.5f, 0}).y; };
    // The sort is stable and the shared objects were added first, so at equal height the level's
    // own structures are painted over the map's.
    std::stable_sort(solids.begin(), solids.end(), [&](auto* a, auto* b) { return top(a) < top(b); });
    for (const GameObject* g : solids) {
        // Characters are drawn as markers below.
        bool in_character = false;
        // The parents are searched as well, so body parts below a character are skipped with it.
        for (const GameObject* p = g; p; p = p->parent()) in_character |= p->get_component<CharacterDamage>() != nullptr;
        if (in_character) continue;
        // Ground level gives 0.75, a top at 3 m gives 0.9, and from 8 m upwards it stays at 1.15.
        const float shade = 0.75f + std::clamp(top(g), 0.0f, 8.0f) * 0.05f;
        const Rgb c = rgb(g->mesh->color, shade);
        const float a = inside(*g, *lv) && !g->active_in_hierarchy() ? 0.5f : 1.0f;  // off until a step
        switch (g->mesh->shape) {
            case MeshShape::box:
            case MeshShape::plane: {
                std::vector<std::pair<float, float>> pts;
                for (const Vec3& p : footprint(*g)) pts.push_back(uv(p));
                cv.polygon(pts, c, a);
                if (top(g) > 0.2f)  // an outline for what stands above the ground
                    for (size_t k = 0; k < pts.size(); ++k)
                        cv.line(pts[k].first, pts[k].second, pts[(k + 1) % pts.size()].first,
                                pts[(k + 1) % pts.size()].second, {15, 15, 15}, 1, 0.8f * a);
                break;
            }
            case MeshShape::cylinder:
            case MeshShape::sphere:
            case MeshShape::capsule:
            case MeshShape::cone: {
                // The radius is half the larger horizontal scale: a scale of 2 at 16 pixels a
                // metre gives 16 pixels. The absolute value allows for mirrored objects, and the
                // floor of 1.5 pixels keeps tiny ones visible.
                const Vec3 s = g->transform().lossy_scale();
                cv.disc(cv.u(g->transform().position().x), cv.v(g->transform().position().z),
                        std::max(1.5f, std::max(std::abs(s.x), std::abs(s.z)) * 0.5f * cv.px_per_m()), c, a);
                break;
            }
            default: break;
        }
    }

    // The navigation mesh, faint: where enemies and the companion can walk.
    if (auto nav = game::level_nav_mesh(*scene, *lv)) {
        std::vector<Vec3> tris;
        nav->triangles(tris);
        // Three points in a row make a triangle. The weak blend lets the structures painted before
        // show through.
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            std::vector<std::pair<float, float>> pts{uv(tris[k]), uv(tris[k + 1]), uv(tris[k + 2])};
            cv.polygon(pts, {120, 190, 255}, 0.16f);
            for (size_t e = 0; e < 3; ++e)
                cv.line(pts[e].first, pts[e].second, pts[(e + 1) % 3].first, pts[(e + 1) % 3].second, {150, 210, 255},
                        1, 0.12f);
        }
    }

    // Trigger zones.
    std::vector<const GameObject*> enders, missions;
    for (const GameObject* g : own) {
        if (!g->collider || !g->collider->trigger) continue;
        // A relay marks an extraction zone and wins over the tag. Otherwise a tag that
        // InputControl does not answer marks a mission object. Triggers that are neither get no
        // outline and no number.
        const bool ender = g->get_component<TriggerRelay>() != nullptr;
        const bool mission = !ender && g->tag() != "Untagged" && !game::InputControl::answers_tag(g->tag());
        if (!ender && !mission) continue;
        (ender ? enders : missions).push_back(g);
        const Rgb c = ender ? Rgb{80, 230, 110} : Rgb{255, 150, 40};
        // The outline follows the collider's own size and centre, which may differ from the mesh.
        auto pts = footprint(*g, g->collider->size, g->collider->center);
        for (size_t k = 0; k < pts.size(); ++k) {
            auto [ax, ay] = uv(pts[k]);
            auto [bx, by] = uv(pts[(k + 1) % pts.size()]);
            cv.line(ax, ay, bx, by, c, 3);
        }
    }

    // Characters: enemies by group (later groups darker), the companion, the spawn.
    std::vector<std::vector<Vec3>> groups(lh.EnemiesPack.size());
    for (const GameObject* g : own) {
        if (!g->get_component<CharacterDamage>()) continue;
        const Vec3 p = g->transform().position();
        const auto* ai = g->get_component<NpcAI>();
        if (ai && ai->faction == Faction::ally) {
            cv.disc(cv.u(p.x), cv.v(p.z), 7, {70, 140, 255});
            continue;
        }
        // Starting at groups.size() means no pack. Such an enemy is drawn in full red but joins no
        // group, so it adds nothing to a numbered step.
        size_t group = groups.size();
        for (size_t k = 0; k < lh.EnemiesPack.size(); ++k)
            if (const GameObject* pack = lh.EnemiesPack[k].get(); pack && inside(*g, *pack)) group = k;
        if (group < groups.size()) groups[group].push_back(p);
        // The first group keeps red at 235; later ones drop to 235 * 0.6 = 141.
        const float dark = group == 0 || group >= groups.size() ? 1.0f : 0.6f;
        cv.disc(cv.u(p.x), cv.v(p.z), 6, {static_cast<uint8_t>(235 * dark), 50, 45});
    }
    // The survival waves' spawn points, as rings.
    if (lh.survival)
        for (const TransformRef& t : lh.Enemies)
            if (t) {
                const Vec3 p = t->position();
                cv.disc(cv.u(p.x), cv.v(p.z), 8, {235, 50, 45});
                // A smaller disc in the background colour turns the red one into a ring.
                cv.disc(cv.u(p.x), cv.v(p.z), 5, {24, 26, 30});
            }
    if (const Transform* sp = lh.PlayerSpawnPosition.object() ? &lh.PlayerSpawnPosition.object()->transform() : nullptr) {
        const Vec3 p = sp->position(), f = sp->forward(), r = sp->right();
        // Half the arrow's width in metres, but never under 9 pixels: at 5 pixels a metre it is
        // 1.8 m rather than 1.2 m. The tip lies twice as far ahead as the base lies behind.
        const float m = std::max(1.2f, 9.0f / cv.px_per_m());
        const Vec3 tip{p.x + f.x * m * 2, 0, p.z + f.z * m * 2};
        const Vec3 l{p.x - f.x * m + r.x * m, 0, p.z - f.z * m + r.z * m};
        const Vec3 rr{p.x - f.x * m - r.x * m, 0, p.z - f.z * m - r.z * m};
        cv.polygon({uv(tip), uv(l), uv(rr)}, {250, 250, 250});
    }

    // The objective steps in order: each enemy group, the mission objects as the rules list
    // them, the extraction zones.
    int step = 0;
    // Each call takes the next number, so the order of the calls below is the order of the steps.
    // The final count is also what the closing message prints.
    auto label = [&](float x, float z) {
        ++step;
        const float cx = cv.u(x), cy = cv.v(z);
        cv.disc(cx, cy, 13, {250, 215, 60});
        cv.number(cx, cy, step, {20, 20, 20}, 3);
    };
    for (const auto& g : groups) {
        if (g.empty()) continue;
        // The mean position of the group. Its label goes 6 m lower in the picture, away from the
        // enemy markers, and an empty group uses up no number.
        Vec3 c;
        for (const Vec3& p : g) c = {c.x + p.x / g.size(), 0, c.z + p.z / g.size()};
        label(c.x, c.z - 6);
    }
    if (rules) {
        std::stable_sort(missions.begin(), missions.end(), [&](auto* a, auto* b) {
            auto index = [&](const GameObject* g) {
                // The distance from the start of the rule list is the rule's rank. With three
                // rules, the tag of the second ranks 1 and a tag without a rule ranks 3, after
                // them all; ties keep their order in the scene tree.
                const game::MissionRule* r = rules->find(g->tag());
                return r ? r - rules->rules.data() : static_cast<std::ptrdiff_t>(rules->rules.size());
            };
            return index(a) < index(b);
        });
    }
    for (const GameObject* g : missions) label(g->transform().position().x + 3, g->transform().position().z + 3);
    for (const GameObject* g : enders) label(g->transform().position().x - 7, g->transform().position().z - 7);

    if (!cv.write(file)) {
        std::fprintf(stderr, "ridgeback: --map: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%s: %s of %s, %d objective step(s)\n", file.c_str(), which->second.c_str(), which->first.c_str(), step);
    return 0;
}

}  // namespace rb
