#include "engine/nav/NavMesh.h"

#include <Recast.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

constexpr unsigned short k_walk_flag = 1;
constexpr int k_max_path_polys = 512;
constexpr int k_max_corners = 256;
constexpr int k_query_nodes = 4096;
// One tile holds at most 65,535 vertices; a grid beyond this many cells is not one level.
constexpr int64_t k_max_cells = int64_t{4096} * 4096;

// Recast's build objects, freed on every way out.
struct Build {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Build() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::build(const std::vector<Vec3>& input, const NavSettings& s, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
        if (error) *error = why;
        return nullptr;
    };
    if (!(s.cell_size > 0.01f) || !(s.cell_height > 0.01f) || !(s.agent_height > 0) || !(s.agent_radius >= 0) ||
        !(s.max_climb >= 0) || !(s.max_slope > 0 && s.max_slope < 90))
        return fail("navigation settings out of range");
    std::vector<float> verts;
    verts.reserve(input.size() / 3 * 9);
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i + 2 < input.size(); i += 3) {
        if (!finite(input[i]) || !finite(input[i + 1]) || !finite(input[i + 2])) continue;
        for (size_t k = 0; k < 3; ++k) {
            const Vec3& v = input[i + k];
            verts.insert(verts.end(), {v.x, v.y, v.z});
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    }
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = nv / 3;
    if (nt == 0) return fail("nothing to walk on (no static colliders)");
    std::vector<int> tris(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) tris[static_cast<size_t>(i)] = i;

    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.max_slope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    // Room above the highest surface for the agent to stand on it.
    const float bmin[3] = {lo.x, lo.y, lo.z}, bmax[3] = {hi.x, hi.y + s.agent_height, hi.z};
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (int64_t{cfg.width} * cfg.height > k_max_cells || cfg.width <= 0 || cfg.height <= 0)
        return fail("level too large to navigate (" + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells)");

    rcContext ctx(false);
    Build b;
    b.hf = rcAllocHeightfield();
    if (!b.hf || !rcCreateHeightfield(&ctx, *b.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the navigation grid");
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *b.hf, cfg.walkableClimb))
        return fail("could not rasterise the level");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.hf);
    b.chf = rcAllocCompactHeightfield();
    if (!b.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf, *b.chf))
        return fail("could not build the navigation grid");
    rcFreeHeightField(b.hf);
    b.hf = nullptr;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) return fail("could not erode the walkable area");
    if (!rcBuildDistanceField(&ctx, *b.chf) ||
        !rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("could not split the walkable area into regions");
    b.cset = rcAllocContourSet();
    if (!b.cset || !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset))
        return fail("could not trace the walkable area");
    b.pmesh = rcAllocPolyMesh();
    if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh))
        return fail("could not build navigation polygons");
    b.dmesh = rcAllocPolyMeshDetail();
    if (!b.dmesh || !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
        return fail("could not build the navigation surface detail");
    if (b.pmesh->npolys == 0) return fail("nothing to walk on (no surface wide and flat enough)");
    if (b.pmesh->nverts >= 0xffff) return fail("level too detailed to navigate in one piece");
    for (int i = 0; i < b.pmesh->npolys; ++i)
        b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? k_walk_flag : 0;

    dtNavMeshCreateParams p{};
    p.verts = b.pmesh->verts;
    p.vertCount = b.pmesh->nverts;
    p.polys = b.pmesh->polys;
    p.polyAreas = b.pmesh->areas;
    p.polyFlags = b.pmesh->flags;
    p.polyCount = b.pmesh->npolys;
    p.nvp = b.pmesh->nvp;
    p.detailMeshes = b.dmesh->meshes;
    p.detailVerts = b.dmesh->verts;
    p.detailVertsCount = b.dmesh->nverts;
    p.detailTris = b.dmesh->tris;
    p.detailTriCount = b.dmesh->ntris;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    rcVcopy(p.bmin, b.pmesh->bmin);
    rcVcopy(p.bmax, b.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail("could not pack the navigation mesh");

    std::unique_ptr<NavMesh> nav(new NavMesh);
    nav->settings_ = s;
    nav->min_ = {b.pmesh->bmin[0], b.pmesh->bmin[1], b.pmesh->bmin[2]};
    nav->max_ = {b.pmesh->bmax[0], b.pmesh->bmax[1], b.pmesh->bmax[2]};
    nav->mesh_ = dtAllocNavMesh();
    if (!nav->mesh_ || dtStatusFailed(nav->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not load the navigation mesh");
    }
    nav->query_ = dtAllocNavMeshQuery();
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, k_query_nodes)))
        return fail("could not start navigation queries");
    nav->filter_ = std::make_unique<dtQueryFilter>();
    nav->filter_->setIncludeFlags(k_walk_flag);

    // Connected parts, so that reachable() needs no search.
    const dtNavMesh& m = *nav->mesh_;
    const dtMeshTile* tile = m.getTile(0);
    const int n = tile->header->polyCount;
    nav->islands_.assign(static_cast<size_t>(n), -1);
    std::vector<int> stack;
    int island = 0;
    for (int start = 0; start < n; ++start) {
        if (nav->islands_[static_cast<size_t>(start)] >= 0) continue;
        stack.assign(1, start);
        nav->islands_[static_cast<size_t>(start)] = island;
        while (!stack.empty()) {
            const dtPoly& poly = tile->polys[stack.back()];
            stack.pop_back();
            for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                const int other = static_cast<int>(m.decodePolyIdPoly(tile->links[k].ref));
                if (other >= 0 && other < n && nav->islands_[static_cast<size_t>(other)] < 0) {
                    nav->islands_[static_cast<size_t>(other)] = island;
                    stack.push_back(other);
                }
            }
        }
        ++island;
    }
    return nav;
}

int NavMesh::island_of(uint64_t ref) const {
    if (!ref || !mesh_) return -1;
    unsigned poly = mesh_->decodePolyIdPoly(static_cast<dtPolyRef>(ref));
    return poly < islands_.size() ? islands_[poly] : -1;
}

uint64_t NavMesh::nearest(const Vec3& p, float reach, Vec3* out) const {
    if (!query_ || !finite(p)) return 0;
    const float centre[3] = {p.x, p.y, p.z};
    const float ext[3] = {std::max(reach, 0.01f), 4, std::max(reach, 0.01f)};
    dtPolyRef ref = 0;
    float at[3];
    if (dtStatusFailed(query_->findNearestPoly(centre, ext, filter_.get(), &ref, at)) || !ref) return 0;
    if (out) *out = {at[0], at[1], at[2]};
    return ref;
}

bool NavMesh::nearest_point(const Vec3& p, Vec3& out, float reach) const { return nearest(p, reach, &out) != 0; }

bool NavMesh::height_at(const Vec3& p, float& height, float reach) const {
    Vec3 at;
    dtPolyRef ref = static_cast<dtPolyRef>(nearest(p, reach, &at));
    if (!ref) return false;
    const float pos[3] = {p.x, p.y, p.z};
    float h = at.y;
    if (dtStatusSucceed(query_->getPolyHeight(ref, pos, &h))) height = h;
    else height = at.y;
    return true;
}

bool NavMesh::reachable(const Vec3& from, const Vec3& to, float reach) const {
    int a = island_of(nearest(from, reach, nullptr));
    return a >= 0 && a == island_of(nearest(to, reach, nullptr));
}

bool NavMesh::find_path(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool* partial) const {
    corners.clear();
    if (partial) *partial = false;
    Vec3 a, b;
    dtPolyRef ra = static_cast<dtPolyRef>(nearest(from, 2, &a));
    dtPolyRef rb = static_cast<dtPolyRef>(nearest(to, 2, &b));
    if (!ra || !rb) return false;
    dtPolyRef polys[k_max_path_polys];
    int count = 0;
    const float sa[3] = {a.x, a.y, a.z}, sb[3] = {b.x, b.y, b.z};
    dtStatus st = query_->findPath(ra, rb, sa, sb, filter_.get(), polys, &count, k_max_path_polys);
    if (dtStatusFailed(st) || count == 0) return false;
    float end[3] = {sb[0], sb[1], sb[2]};
    bool short_of = polys[count - 1] != rb;
    if (short_of) {
        // Towards the closest point of the last polygon reached.
        query_->closestPointOnPoly(polys[count - 1], sb, end, nullptr);
    }
    float pts[k_max_corners * 3];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(sa, end, polys, count, pts, nullptr, nullptr, &n, k_max_corners)) || n == 0)
        return false;
    corners.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) corners.push_back({pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]});
    if (partial) *partial = short_of;
    return true;
}

void NavMesh::triangles(std::vector<Vec3>& out) const {
    out.clear();
    if (!mesh_) return;
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    if (!tile || !tile->header) return;
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& p = tile->polys[i];
        const dtPolyDetail& pd = tile->detailMeshes[i];
        for (int j = 0; j < pd.triCount; ++j) {
            const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
            for (int k = 0; k < 3; ++k) {
                const float* v = t[k] < p.vertCount ? &tile->verts[p.verts[t[k]] * 3]
                                                    : &tile->detailVerts[(pd.vertBase + t[k] - p.vertCount) * 3];
                out.push_back({v[0], v[1], v[2]});
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The running scene's mesh

namespace {

struct NavState : System {
    NavSettings settings;
    const Scene* scene = nullptr;
    std::unique_ptr<NavMesh> mesh;
    uint64_t revision = 0;
    bool built = false;
    double built_at = 0;
    uint64_t checked_frame = UINT64_MAX;
    double build_ms = 0;
    size_t build_triangles = 0;
    std::vector<Vec3> scratch;

    void scene_ending(Scene& s) override {
        if (&s == scene) drop();
    }
    void drop() {
        mesh.reset();
        scene = nullptr;
        built = false;
        checked_frame = UINT64_MAX;
    }
    const NavMesh* make(Scene& s) {
        auto t0 = std::chrono::steady_clock::now();
        revision = Physics::static_revision(settings.layer_mask);
        Physics::static_triangles(scratch, settings.layer_mask);
        std::string why;
        mesh = NavMesh::build(scratch, settings, &why);
        build_triangles = scratch.size() / 3;
        if (!mesh && !scratch.empty()) log_warn("navigation: " + why);
        scene = &s;
        built = true;
        built_at = Time::unscaled_time();
        checked_frame = Time::frame_count();
        build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return mesh.get();
    }
};

NavState& nav_state() {
    static NavState s;
    return s;
}

}  // namespace

const NavMesh* Navigation::current() {
    NavState& st = nav_state();
    Scene* s = Engine::get().scene();
    if (!s) return nullptr;
    if (!st.built || st.scene != s) return st.make(*s);
    if (st.checked_frame == Time::frame_count()) return st.mesh.get();
    if (Time::unscaled_time() - st.built_at < st.settings.rebuild_interval) return st.mesh.get();
    st.checked_frame = Time::frame_count();
    if (Physics::static_revision(st.settings.layer_mask) != st.revision) return st.make(*s);
    return st.mesh.get();
}

const NavMesh* Navigation::rebuild() {
    NavState& st = nav_state();
    Scene* s = Engine::get().scene();
    if (!s) return nullptr;
    return st.make(*s);
}

void Navigation::set_settings(const NavSettings& s) {
    nav_state().settings = s;
    nav_state().drop();
}

const NavSettings& Navigation::settings() { return nav_state().settings; }
double Navigation::last_build_ms() { return nav_state().build_ms; }
size_t Navigation::last_build_triangles() { return nav_state().build_triangles; }

void Navigation::reset() {
    nav_state().drop();
    nav_state().settings = NavSettings{};
}

System& Navigation::system() { return nav_state(); }

}  // namespace rb
