/*
 * Builds a navigation mesh for each level and warns about places that are off it or cut off from
 * the player's spawn. The levels are collected first; then each gets its mesh from level_nav_mesh,
 * the spawn is snapped to it, and characters, triggers, marches and survival spawn points are
 * tested against both. A level without a mesh gets one warning and no further tests.
 * level_nav_mesh does not depend on the checker and can be called by itself.
 */
#include "game/missions/NavCheck.h"

#include <algorithm>

#include "engine/nav/Cover.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Terrain.h"
#include "engine/physics/TriggerRelay.h"
#include "game/level/LevelHandler.h"
#include "game/level/UI_Custom.h"
#include "game/player/InputControl.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Encounters.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"

namespace game {

using namespace rb;

namespace {

// A character's own colliders (hit zones, the player's body) are not ground.
bool character(const GameObject& o) { return o.get_component<CharacterDamage>() || o.get_component<FpsPlayer>(); }

class NavChecker {
public:
    NavChecker(const Scene& scene, const PlaceOf& place, MissionFindings& out) : scene_(scene), place_(place), out_(out) {}

    void run() {
        scene_.for_each_object([&](GameObject& o) {
            if (o.get_component<LevelHandler>()) levels_.push_back(&o);
        });
        for (const GameObject* l : levels_) check(*l);
    }

private:
    const Scene& scene_;
    const PlaceOf& place_;
    MissionFindings& out_;
    std::vector<const GameObject*> levels_;

    void warn(const GameObject& at, const std::string& msg) {
        // MissionFindings also carries the mission check's "shortcut: " warnings, so this prefix
        // tells the two kinds apart.
        LoadError e = place_(at, {});
        e.message = "nav: " + msg;
        out_.warnings.push_back(std::move(e));
    }

    // Reinforcements run their route keeping each member's offset from the group's own
    // position: members written at their places in the level under a group left at the
    // origin march that far past every point of the route, off the map.
    template <typename Reach>
    void check_march(const Reinforcements& r, const std::string& label, const NavMesh& mesh, Reach& must_reach) {
        const GameObject* group = r.group.get();
        if (!group || r.route.empty()) return;
        std::vector<NpcAI*> members;
        collect_characters(*group, members);
        const Vec3 origin = group->transform().position();
        for (const NpcAI* n : members) {
            const GameObject& m = n->game_object();
            // With the group at x 0 and a member at x 40 the offset is 40, so a route point at x
            // 100 sends that member to x 140. Height is dropped so that the route point alone sets
            // it.
            Vec3 offset = m.transform().position() - origin;
            offset.y = 0;
            bool off = false;
            // The first point off the mesh ends the search, which gives one warning per member
            // instead of one per route point.
            for (size_t i = 0; i < r.route.size() && !off; ++i) {
                const GameObject* point = r.route[i].object();
                if (!point) continue;
                const Vec3 at = point->transform().position() + offset;
                Vec3 on;
                if (mesh.nearest_point(at, on)) continue;
                off = true;
                warn(m, label + ": reinforcement " + m.path() + " marches to " + describe_point(at) + " by route point " +
                            point->path() + ", off the navigation mesh (it keeps its offset from its group " +
                            group->path() + ": is the group placed where they gather?)");
            }
            // Reaching the end of the march is tested only when no point was off, so a member is
            // not warned about twice.
            if (off) continue;
            if (const GameObject* last = r.route.back().object())
                must_reach(m, last->transform().position() + offset, "the end of the march of reinforcement");
        }
    }

    // The level must carry a LevelHandler, which is used without a null test; run() passes only
    // objects that have one.
    void check(const GameObject& level) {
        const LevelHandler& lh = *level.get_component<LevelHandler>();
        const std::string label = lh.level > 0 ? "level " + std::to_string(lh.level) : "\"" + level.name() + "\"";
        std::string why;
        auto mesh = level_nav_mesh(scene_, level, &why);
        if (!mesh) {
            warn(level, label + " has no navigation mesh" + (why.empty() ? "" : " (" + why + ")"));
            return;
        }
        const GameObject* spawn = lh.PlayerSpawnPosition.object();
        Vec3 start;
        // Stays false when no spawn is set or it lies off the mesh. must_reach then skips the path
        // test, so one bad spawn does not bring a warning for each object in the level.
        bool have_start = false;
        if (spawn) {
            have_start = mesh->nearest_point(spawn->transform().position(), start);
            if (!have_start) warn(*spawn, label + ": the player's spawn " + spawn->path() + " is off the navigation mesh");
        }
        // Snaps p to the mesh first, because the path test runs between two points on it. A point
        // off the mesh gets that warning alone.
        auto must_reach = [&](const GameObject& o, const Vec3& p, const std::string& what) {
            Vec3 on;
            if (!mesh->nearest_point(p, on)) {
                warn(o, label + ": " + what + " " + o.path() + " is off the navigation mesh");
                return;
            }
            if (have_start && !mesh->reachable(start, on))
                warn(o, label + ": " + what + " " + o.path() + " cannot be reached on foot from the player's spawn");
        };
        std::vector<GameObject*> objects;
        // Lists the level and all its descendants with a stack. Objects that are switched off are
        // included, so enemies and parts that come on later are tested too.
        std::vector<GameObject*> todo{const_cast<GameObject*>(&level)};
        while (!todo.empty()) {
            GameObject* g = todo.back();
            todo.pop_back();
            objects.push_back(g);
            for (GameObject* c : g->children()) todo.push_back(c);
        }
        for (const GameObject* g : objects) {
            const Vec3 p = g->transform().position();
            // Characters come first, then cover points, then triggers. Each `continue` keeps an
            // object to one role, so a character with a trigger collider is not tested again as a
            // pickup.
            if (const auto* ai = g->get_component<NpcAI>()) {
                const std::string what = ai->faction == Faction::ally ? "the companion" : "enemy";
                if (g->get_component<Sniper>()) {
                    // Placed on its post as it comes on: the post is what must be on the mesh.
                    const Sniper& s = *g->get_component<Sniper>();
                    // Without a post the sniper's own position is used. Only nearness to the mesh
                    // is tested, not a path from the spawn.
                    Vec3 at = s.post.object() ? s.post.object()->transform().position() : p, on;
                    if (!mesh->nearest_point(at, on, 1.0f))
                        warn(*g, label + ": sniper " + g->path() + " stands off the navigation mesh");
                } else {
                    must_reach(*g, p, what);
                }
                continue;
            }
            if (g->get_component<CoverPoint>()) {
                Vec3 on;
                if (!mesh->nearest_point(p, on, 1.0f))
                    warn(*g, label + ": cover point " + g->path() + " is off the navigation mesh");
                continue;
            }
            if (!g->collider || !g->collider->trigger) continue;
            if (g->get_component<TriggerRelay>()) must_reach(*g, p, "extraction zone");
            else if (g->tag() != "Untagged")
                must_reach(*g, p, InputControl::answers_tag(g->tag()) ? "pickup" : "mission object");
        }
        for (const GameObject* g : objects)
            if (const auto* r = g->get_component<Reinforcements>()) check_march(*r, label, *mesh, must_reach);
        if (lh.survival)
            for (const TransformRef& t : lh.Enemies)
                if (const GameObject* o = t.object()) must_reach(*o, o->transform().position(), "survival spawn point");
    }
};

}  // namespace

// Collects world-space triangles from the shared roots, the level, terrain and, for survival, the
// arena, then builds one mesh from them. Returns null if no triangles were found, with the reason
// in `error` when the caller passed one.
std::unique_ptr<NavMesh> level_nav_mesh(const Scene& scene, const GameObject& level, std::string* error) {
    std::vector<const GameObject*> roots, levels;
    scene.for_each_object([&](GameObject& o) {
        if (!o.parent()) roots.push_back(&o);
        if (o.get_component<LevelHandler>()) levels.push_back(&o);
    });
    // What the map shares: every root switched on, leaving out the levels; then the level.
    std::vector<Vec3> tris;
    for (const GameObject* r : roots)
        if (r->active_self())
            collider_triangles(*r, k_mask_level, tris, [&](const GameObject& g) {
                return character(g) || std::find(levels.begin(), levels.end(), &g) != levels.end();
            });
    // The level is added without asking whether it is switched on, so a level that is off in the
    // scene still gets its ground.
    collider_triangles(level, k_mask_level, tris, character);
    // Terrain makes its ground collider as the scene starts: make it here from its fields.
    scene.for_each_object([&](GameObject& o) {
        const Terrain* t = o.get_component<Terrain>();
        if (!t) return;
        const GameObject* own_level = nullptr;
        // Walks from the terrain up to its root. A parent that is off rules the terrain out,
        // except a level object, whose own switch is ignored for the same reason as above.
        for (const GameObject* p = &o; p; p = p->parent()) {
            if (std::find(levels.begin(), levels.end(), p) != levels.end()) own_level = p;
            else if (!p->active_self()) return;
        }
        // Terrain under no level is shared by the map and goes into the mesh of each level;
        // terrain of another level is left out.
        if (own_level && own_level != &level) return;
        HeightField f;
        std::string why;
        if (!make_height_field(*t, f, why)) return;
        std::vector<Vec3> local;
        f.triangles(local);
        // The height field's points are local to the terrain object and must be moved into world
        // space to fit the other triangles.
        for (const Vec3& v : local) tris.push_back(o.transform().transform_point(v));
    });
    // The survival arena's ground comes on with it (the level switch).
    if (const auto* lh = level.get_component<LevelHandler>(); lh && lh->survival)
        if (const UI_Custom* hud = scene.find_component<UI_Custom>(); hud && hud->env1)
            collider_triangles(*hud->env1, k_mask_level, tris, character);
    if (tris.empty()) {
        if (error) *error = "no static colliders";
        return nullptr;
    }
    // Works on a copy, so setting the mask here leaves the shared navigation settings as they are.
    NavSettings settings = Navigation::settings();
    settings.layer_mask = k_mask_level;
    return NavMesh::build(tris, settings, error);
}

// Adds only warnings, so nothing found here becomes an error.
void check_navigation(const Scene& scene, const PlaceOf& place, MissionFindings& out) {
    NavChecker(scene, place, out).run();
}

}  // namespace game
