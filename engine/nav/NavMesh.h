// Navigation: where characters can walk, and how to get from one place to another.
//
// A NavMesh is built (with Recast) from triangles: the surfaces of a level's static solid
// colliders, ground and terrain included. It covers every surface a standing character fits
// on: not steeper than `max_slope`, with `agent_height` of head room, kept `agent_radius`
// away from walls, and joined across steps up to `max_climb` (stairs and ramps join; a cliff
// or a wall does not). Queries go through Detour.
//
// Queries (all positions in world space, metres):
//   nearest_point(p, out)      the closest point on the mesh within `reach` metres across and
//                              4 m up or down; false when there is none
//   find_path(a, b, corners)   the corners of the shortest walk from a to b (first a, last b,
//                              both moved onto the mesh); false when either end is off the
//                              mesh or nothing leads towards b. A path that cannot reach b
//                              ends at the mesh point closest to it and sets *partial.
//   reachable(a, b)            both ends on the mesh and connected: a walk exists
//   straight(a, b)             a is on the mesh and the straight line to b stays on it (no
//                              wall or edge in between): walk straight, no path needed
//   height_at(p, h)            the mesh's height under (or near) p
//   triangles(out)             the walkable surface as triangles, for drawing
//
// Navigation::current() is the mesh of the running scene, built from its static colliders
// the first time it is asked for and again when they change (a level switched on, a door
// moved), at most once per `rebuild_interval` of real time. Between those, queries use the mesh as it
// was. The scene's mesh is dropped when the scene ends.
//
// Cost (bench/nav, one tile, one thread): building a 240 x 240 m field of 500 pieces takes
// about 0.2 s, a path across it about 25 us. Queries are const and allocate only their
// results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace rb {

struct NavSettings {
    float cell_size = 0.4f;     // horizontal voxel, metres
    float cell_height = 0.2f;   // vertical voxel, metres
    float agent_height = 1.8f;
    float agent_radius = 0.3f;     // a soldier's body
    float max_climb = 0.5f;     // highest step walked up
    float max_slope = 45;       // degrees
    float tile_size = 48;       // metres: the mesh is built in square tiles, several at once
    uint32_t layer_mask = 0xffffffffu;  // which colliders Navigation::current() builds from
    float rebuild_interval = 1.0f;      // seconds of game time between rebuilds, at least
};

class NavMesh {
public:
    // Null, with the reason in *error, when nothing walkable comes out or the input is bad.
    static std::unique_ptr<NavMesh> build(const std::vector<Vec3>& triangles, const NavSettings& settings = {},
                                          std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    bool nearest_point(const Vec3& p, Vec3& out, float reach = 2) const;
    bool find_path(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool* partial = nullptr) const;
    bool reachable(const Vec3& from, const Vec3& to, float reach = 2) const;
    bool straight(const Vec3& from, const Vec3& to) const;
    bool height_at(const Vec3& p, float& height, float reach = 2) const;
    void triangles(std::vector<Vec3>& out) const;

    size_t polygon_count() const { return islands_.size(); }
    const NavSettings& settings() const { return settings_; }
    Vec3 bounds_min() const { return min_; }
    Vec3 bounds_max() const { return max_; }

private:
    NavMesh() = default;
    uint64_t nearest(const Vec3& p, float reach, Vec3* out) const;
    int island_of(uint64_t ref) const;
    size_t index_of(uint64_t ref) const;

    NavSettings settings_;
    Vec3 min_, max_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    std::vector<int> offsets_;  // per tile slot: the number of polygons in the slots before it
    std::vector<int> islands_;  // per polygon: which connected part of the mesh it is in
};

// The surfaces of the static solid colliders under `root` as world-space triangles, the way
// Navigation builds from them in a running scene, for a scene that is not running (the
// content check, the level pictures): objects switched on (`root` itself counts as on),
// solid, without a Rigidbody, on `layer_mask`; spheres and capsules as their boxes. Branches
// for which `skip` says true are left out.
void collider_triangles(const GameObject& root, uint32_t layer_mask, std::vector<Vec3>& out,
                        const std::function<bool(const GameObject&)>& skip = {});

class Navigation {
public:
    // The running scene's mesh (see above); null when it has nothing walkable.
    static const NavMesh* current();
    // Builds the running scene's mesh now from its static colliders, whatever the interval.
    static const NavMesh* rebuild();
    static void set_settings(const NavSettings& s);
    static const NavSettings& settings();
    // How long the last build took, milliseconds, and what it was built from.
    static double last_build_ms();
    static size_t last_build_triangles();
    // Forgets the mesh and the settings (a fresh start for tests).
    static void reset();
    // Drops the mesh when its scene ends.
    static System& system();
};

}  // namespace rb
