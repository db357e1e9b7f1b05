/*
 * Builds walkable meshes with Recast and answers queries on them with Detour. A build cuts the
 * ground into square tiles, makes each one separately, joins them in one mesh and numbers its
 * connected parts. Queries first snap a position to the nearest polygon and go on from there. One
 * shared state holds the settings and the running scene's mesh, which is made on first request and
 * made again when the static colliders have changed. A rebuild destroys the old mesh, so callers
 * must not keep the pointer across calls.
 */
#include "engine/nav/NavMesh.h"

#include <Recast.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

// Set on walkable polygons by build_tile() and required by the query filter; a polygon without it
// is not searched.
constexpr unsigned short k_walk_flag = 1;
// A route through more polygons than this is cut off here, and find_path() then reports it as
// partial.
constexpr int k_max_path_polys = 512;
constexpr int k_max_corners = 256;
// Search nodes a query may use. A search that runs out of them gives the path towards the best
// node it found.
constexpr int k_query_nodes = 4096;
constexpr size_t k_threaded_triangles = 2000;
// One tile holds at most 65,535 vertices; a grid beyond this many cells is not one level.
constexpr int64_t k_max_cells = int64_t{4096} * 4096;

// Recast's build objects, freed on every way out.
struct Build {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Recast's free functions accept null, so a build that stopped early frees just what it had
    // made.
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

// The query refers to the mesh, so it goes first.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

namespace {

// The two lists are shared by all tiles, only read, and owned by NavMesh::build(), which waits for
// the work to end. The config is a copy for each tile, because the bounds differ.
struct TileInput {
    const std::vector<float>* verts = nullptr;
    const std::vector<float>* tri_box = nullptr;  // per triangle: min x, min z, max x, max z
    rcConfig cfg{};                               // the tile's grid, border included
    int tx = 0, ty = 0;
};

// Null data with an empty error means a tile with nothing to walk on, which is no failure. Data
// that is set must go to dtFree() or be handed to the mesh.
struct TileOutput {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
};

// One tile: rasterise the triangles over it (and its border), filter, partition, trace and
// pack. Runs on any thread: everything it touches is its own.
void build_tile(const TileInput& in, const NavSettings& s, TileOutput& out) {
    const rcConfig& cfg = in.cfg;
    const std::vector<float>& verts = *in.verts;
    const std::vector<float>& box = *in.tri_box;
    std::vector<int> tris;
    // Nine floats make a triangle. Vertices are not shared, so triangle 2 has the vertex indices
    // 6, 7 and 8.
    const int nt = static_cast<int>(verts.size() / 9);
    for (int t = 0; t < nt; ++t) {
        const float* bx = &box[static_cast<size_t>(t) * 4];
        // Overlap seen from above, touching edges included. A triangle across a tile's edge goes
        // into both tiles, so that both see the same ground there.
        if (bx[2] < cfg.bmin[0] || bx[0] > cfg.bmax[0] || bx[3] < cfg.bmin[2] || bx[1] > cfg.bmax[2]) continue;
        tris.insert(tris.end(), {t * 3, t * 3 + 1, t * 3 + 2});
    }
    const int ntile = static_cast<int>(tris.size() / 3);
    if (ntile == 0) return;  // nothing here: no tile
    rcContext ctx(false);
    Build b;
    b.hf = rcAllocHeightfield();
    if (!b.hf || !rcCreateHeightfield(&ctx, *b.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        out.error = "out of memory for the navigation grid";
        return;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(ntile), 0);
    const int nv = static_cast<int>(verts.size() / 3);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), ntile, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), ntile, *b.hf, cfg.walkableClimb)) {
        out.error = "could not rasterise the level";
        return;
    }
    // The order matters: the first filter can make spans walkable (a low kerb beside walkable
    // ground), and the next two then take away ledges and places too low to stand in.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.hf);
    b.chf = rcAllocCompactHeightfield();
    if (!b.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf, *b.chf)) {
        out.error = "could not build the navigation grid";
        return;
    }
    rcFreeHeightField(b.hf);
    // Without this the destructor of Build would free the height field a second time.
    b.hf = nullptr;
    // Pulls the walkable area in by the agent's radius, so that queries can treat the agent as a
    // point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) {
        out.error = "could not erode the walkable area";
        return;
    }
    // The regions are grown from the distance field, so it has to be built first.
    if (!rcBuildDistanceField(&ctx, *b.chf) ||
        !rcBuildRegions(&ctx, *b.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        out.error = "could not split the walkable area into regions";
        return;
    }
    b.cset = rcAllocContourSet();
    if (!b.cset || !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset)) {
        out.error = "could not trace the walkable area";
        return;
    }
    // Triangles can be present and still leave no ground, when all of it is too steep, too narrow
    // or too small. The tile then stays empty without an error.
    if (b.cset->nconts == 0) return;
    b.pmesh = rcAllocPolyMesh();
    if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh)) {
        out.error = "could not build navigation polygons";
        return;
    }
    b.dmesh = rcAllocPolyMeshDetail();
    if (!b.dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh)) {
        out.error = "could not build the navigation surface detail";
        return;
    }
    if (b.pmesh->npolys == 0) return;
    // Polygons index their vertices with 16 bits, and 0xffff marks an unused corner.
    if (b.pmesh->nverts >= 0xffff) {
        out.error = "a navigation tile has too many vertices";
        return;
    }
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
    // These three are in world units, while the config holds the same limits in cells.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    // Detour finds a tile's neighbours by these grid coordinates, and so links polygons across
    // tile edges.
    p.tileX = in.tx;
    p.tileY = in.ty;
    p.tileLayer = 0;
    rcVcopy(p.bmin, b.pmesh->bmin);
    rcVcopy(p.bmax, b.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) out.error = "could not pack a navigation tile";
}

// Threads kept for the whole run: each thread's allocator arena is made once and reused, so
// rebuilding the mesh (each level, each restart) does not grow the program.
class Workers {
public:
    static Workers& get() {
        static Workers w;
        return w;
    }
    // Runs work(k) for k = 0..helpers, k = 0 on the caller and the others on pool threads;
    // returns when all end.
    void run(unsigned helpers, const std::function<void(unsigned)>& work) {
        // One run at a time, since the job and its counters are shared. The work must not call
        // run() itself: this mutex is not recursive.
        std::lock_guard<std::mutex> one(run_mutex_);
        std::unique_lock<std::mutex> lock(m_);
        while (threads_.size() < helpers) threads_.emplace_back([this] { loop(); });
        // A pointer to the caller's function is enough, because run() returns only after the
        // helpers have finished with it.
        job_ = &work;
        wanted_ = helpers;
        next_index_ = 1;
        ++generation_;
        cv_.notify_all();
        lock.unlock();
        work(0);
        lock.lock();
        // wanted_ counts the helpers yet to start, busy_ those at work; both at zero means every
        // share is done. With no helpers that holds at once, and the caller has done everything.
        done_cv_.wait(lock, [&] { return wanted_ == 0 && busy_ == 0; });
        job_ = nullptr;
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Set under the lock, so that no thread can test it, miss the wake-up and then sleep
            // for good.
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void loop() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            // The generation keeps a thread from taking two shares of one run. The count leaves
            // surplus threads from a bigger earlier run asleep.
            cv_.wait(lock, [&] { return stop_ || (generation_ != seen && wanted_ > 0); });
            if (stop_) return;
            seen = generation_;
            --wanted_;
            ++busy_;
            const std::function<void(unsigned)>* job = job_;
            const unsigned index = next_index_++;
            // The job runs unlocked, so that the helpers and the caller work side by side.
            lock.unlock();
            (*job)(index);
            lock.lock();
            --busy_;
            done_cv_.notify_all();
        }
    }
    std::mutex run_mutex_, m_;
    std::condition_variable cv_, done_cv_;
    std::vector<std::thread> threads_;
    // The fields from here to stop_ are read and written under m_.
    const std::function<void(unsigned)>* job_ = nullptr;
    uint64_t generation_ = 0;
    unsigned wanted_ = 0, busy_ = 0, next_index_ = 0;
    bool stop_ = false;
};

// The smallest power of two not below v: 5 gives 8, while 0 and 1 give 1. v must not exceed 2^31,
// or p would shift out to zero and the loop never end.
unsigned next_pow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The base-2 logarithm rounded down: 8 gives 3, while 0 and 1 give 0.
unsigned ilog2(unsigned v) {
    unsigned r = 0;
    while (v >>= 1) ++r;
    return r;
}

}  // namespace

// Takes three points per triangle. On failure it returns null and writes the reason to error, if
// given; on success error is left as it was.
std::unique_ptr<NavMesh> NavMesh::build(const std::vector<Vec3>& input, const NavSettings& s, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
        if (error) *error = why;
        return nullptr;
    };
    // Written as negated comparisons so that NaN is refused too: any ordering comparison with NaN
    // is false.
    if (!(s.cell_size > 0.01f) || !(s.cell_height > 0.01f) || !(s.agent_height > 0) || !(s.agent_radius >= 0) ||
        !(s.max_climb >= 0) || !(s.max_slope > 0 && s.max_slope < 90) || !(s.tile_size >= 8))
        return fail("navigation settings out of range");
    std::vector<float> verts, tri_box;
    verts.reserve(input.size() / 3 * 9);
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i + 2 < input.size(); i += 3) {
        // One corner that is NaN or infinite drops the whole triangle, which would otherwise spoil
        // the bounds of the level.
        if (!finite(input[i]) || !finite(input[i + 1]) || !finite(input[i + 2])) continue;
        float bx[4] = {1e30f, 1e30f, -1e30f, -1e30f};
        for (size_t k = 0; k < 3; ++k) {
            const Vec3& v = input[i + k];
            verts.insert(verts.end(), {v.x, v.y, v.z});
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            bx[0] = std::min(bx[0], v.x);
            bx[1] = std::min(bx[1], v.z);
            bx[2] = std::max(bx[2], v.x);
            bx[3] = std::max(bx[3], v.z);
        }
        // Added once per kept triangle, so that box t in this list belongs to triangle t in verts.
        tri_box.insert(tri_box.end(), bx, bx + 4);
    }
    if (verts.empty()) return fail("nothing to walk on (no static colliders)");

    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.max_slope;
    // Limits in cells, rounded to the strict side: height and radius up, climb down. With cells
    // 0.25 high, a height of 1.8 is 7.2 and becomes 8, and a climb of 0.4 is 1.6 and becomes 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Islands under 1.5 square metres are dropped (the tops of crates and walls); a tower's
    // platform or a small room stays.
    cfg.minRegionArea = static_cast<int>(std::ceil(1.5f / (cfg.cs * cfg.cs)));
    // Regions below this size are merged into a neighbour where possible. With cells of 0.5 it is
    // 40 / 0.25 = 160 cells, and the minimum above is 6.
    cfg.mergeRegionArea = static_cast<int>(std::ceil(40.0f / (cfg.cs * cfg.cs)));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.tileSize = static_cast<int>(std::ceil(s.tile_size / cfg.cs));
    // Ground beyond the tile's edge, built along with it and then left out, so that erosion does
    // not eat into the edge shared with the next tile. A radius of 3 cells gives a border of 6,
    // and a tile of 100 cells a grid of 112.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Room above the highest surface for the agent to stand on it.
    const float bmin[3] = {lo.x, lo.y, lo.z}, bmax[3] = {hi.x, hi.y + s.agent_height, hi.z};
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
    // Multiplied in 64 bits, so that the product cannot overflow before it is compared.
    if (int64_t{gw} * gh > k_max_cells || gw <= 0 || gh <= 0)
        return fail("level too large to navigate (" + std::to_string(gw) + " x " + std::to_string(gh) + " cells)");
    // Rounded up, so that a part tile at the far side counts: 250 cells in tiles of 100 make 3.
    const int tw = (gw + cfg.tileSize - 1) / cfg.tileSize, th = (gh + cfg.tileSize - 1) / cfg.tileSize;
    // Tile and polygon indices share 22 bits of a polygon reference. 12 tiles round up to 16 and
    // take 4 bits, which leaves 18 for the polygons of a tile. Above 2^14 tiles the next line
    // gives up.
    const unsigned tile_bits = std::min(14u, ilog2(next_pow2(static_cast<unsigned>(tw * th))));
    if (static_cast<unsigned>(tw * th) > (1u << tile_bits)) return fail("level too large to navigate (too many tiles)");
    const float tile_m = static_cast<float>(cfg.tileSize) * cfg.cs;

    std::vector<TileInput> tiles;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            TileInput t;
            t.verts = &verts;
            t.tri_box = &tri_box;
            t.cfg = cfg;
            t.tx = tx;
            t.ty = ty;
            const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
            // The tile's own square, widened by the border on all four sides. The height range is
            // the whole level's.
            t.cfg.bmin[0] = bmin[0] + static_cast<float>(tx) * tile_m - border;
            t.cfg.bmin[1] = bmin[1];
            t.cfg.bmin[2] = bmin[2] + static_cast<float>(ty) * tile_m - border;
            t.cfg.bmax[0] = bmin[0] + static_cast<float>(tx + 1) * tile_m + border;
            t.cfg.bmax[1] = bmax[1];
            t.cfg.bmax[2] = bmin[2] + static_cast<float>(ty + 1) * tile_m + border;
            tiles.push_back(t);
        }
    // One slot per tile, made before the work starts, so that threads write to separate elements
    // and need no lock.
    std::vector<TileOutput> built(tiles.size());
    // Tiles are independent: a level of many pieces builds them on a few threads. A plain
    // one (today's walled fields, some hundred triangles) builds on the caller alone: every
    // thread that builds keeps its allocator arena's pages, a few megabytes the program
    // would carry for a gain of some tens of milliseconds once per level.
    const bool threaded = verts.size() / 9 >= k_threaded_triangles;
    // hardware_concurrency() may return 0, which the clamp lifts to 1. There are at most 8 workers
    // and no more than there are tiles.
    const unsigned workers = threaded ? std::clamp(std::thread::hardware_concurrency(), 1u, std::min(8u, static_cast<unsigned>(tiles.size()))) : 1u;
    // Tile k goes to worker k % workers.
    const std::function<void(unsigned)> work = [&](unsigned k) {
        for (size_t i = k; i < tiles.size(); i += workers) build_tile(tiles[i], s, built[i]);
    };
    Workers::get().run(workers - 1, work);

    std::unique_ptr<NavMesh> nav(new NavMesh);
    // For tiles the mesh does not own yet. Those handed over have null data, which dtFree()
    // ignores.
    auto free_rest = [&](size_t from) {
        for (size_t i = from; i < built.size(); ++i) dtFree(built[i].data);
    };
    // One failed tile fails the whole build, rather than leaving a hole in the mesh.
    for (const TileOutput& o : built)
        if (!o.error.empty()) {
            free_rest(0);
            return fail(o.error);
        }
    nav->settings_ = s;
    nav->mesh_ = dtAllocNavMesh();
    dtNavMeshParams mp{};
    // The same origin and tile size the tiles were laid out with; Detour uses them to find the
    // tile under a position.
    rcVcopy(mp.orig, bmin);
    mp.tileWidth = mp.tileHeight = tile_m;
    mp.maxTiles = 1 << tile_bits;
    mp.maxPolys = 1 << (22 - tile_bits);
    if (!nav->mesh_ || dtStatusFailed(nav->mesh_->init(&mp))) {
        free_rest(0);
        return fail("could not start the navigation mesh");
    }
    bool any = false;
    Vec3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < built.size(); ++i) {
        TileOutput& o = built[i];
        if (!o.data) continue;
        // With this flag the mesh owns the data once the tile is added. If adding fails the data
        // is still ours, so it is freed here and the later tiles after it.
        if (dtStatusFailed(nav->mesh_->addTile(o.data, o.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(o.data);
            free_rest(i + 1);
            return fail("could not add a navigation tile");
        }
        o.data = nullptr;
        any = true;
    }
    if (!any) return fail("nothing to walk on (no surface wide and flat enough)");
    nav->query_ = dtAllocNavMeshQuery();
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, k_query_nodes)))
        return fail("could not start navigation queries");
    nav->filter_ = std::make_unique<dtQueryFilter>();
    nav->filter_->setIncludeFlags(k_walk_flag);

    // Connected parts, so that reachable() needs no search. Polygons are numbered tile by
    // tile: offsets_[tile] + index in the tile.
    const dtNavMesh& m = *nav->mesh_;
    // Running totals with one entry more than there are tiles: tiles of 5, 0 and 3 polygons give
    // 0, 5, 5, 8. The last entry is the number of polygons.
    nav->offsets_.assign(static_cast<size_t>(m.getMaxTiles()) + 1, 0);
    for (int t = 0; t < m.getMaxTiles(); ++t) {
        const dtMeshTile* tile = m.getTile(t);
        int count = tile && tile->header ? tile->header->polyCount : 0;
        nav->offsets_[static_cast<size_t>(t) + 1] = nav->offsets_[static_cast<size_t>(t)] + count;
        if (tile && tile->header) {
            mn = {std::min(mn.x, tile->header->bmin[0]), std::min(mn.y, tile->header->bmin[1]), std::min(mn.z, tile->header->bmin[2])};
            mx = {std::max(mx.x, tile->header->bmax[0]), std::max(mx.y, tile->header->bmax[1]), std::max(mx.z, tile->header->bmax[2])};
        }
    }
    nav->min_ = mn;
    nav->max_ = mx;
    // -1 means not visited yet; the fill below gives each polygon its part's number.
    nav->islands_.assign(static_cast<size_t>(nav->offsets_.back()), -1);
    std::vector<dtPolyRef> stack;
    int island = 0;
    for (int t = 0; t < m.getMaxTiles(); ++t) {
        const dtMeshTile* tile = m.getTile(t);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = m.getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            // The base is the tile's reference with polygon index 0, so the index can simply be
            // or-ed in.
            const dtPolyRef start = base | static_cast<dtPolyRef>(i);
            if (nav->island_of(start) >= 0) continue;
            nav->islands_[nav->index_of(start)] = island;
            stack.assign(1, start);
            while (!stack.empty()) {
                const dtMeshTile* pt = nullptr;
                const dtPoly* poly = nullptr;
                dtPolyRef ref = stack.back();
                stack.pop_back();
                if (dtStatusFailed(m.getTileAndPolyByRef(ref, &pt, &poly))) continue;
                for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = pt->links[k].next) {
                    // Links also lead into neighbouring tiles, so a part can spread over many of
                    // them.
                    dtPolyRef other = pt->links[k].ref;
                    if (other && nav->island_of(other) < 0) {
                        // Numbered when pushed, not when popped, so that no polygon goes on the
                        // stack twice.
                        nav->islands_[nav->index_of(other)] = island;
                        stack.push_back(other);
                    }
                }
            }
            ++island;
        }
    }
    return nav;
}

// The reference must come from this mesh: unlike island_of(), this checks no range.
size_t NavMesh::index_of(uint64_t ref) const {
    unsigned salt = 0, tile = 0, poly = 0;
    mesh_->decodePolyId(static_cast<dtPolyRef>(ref), salt, tile, poly);
    return static_cast<size_t>(offsets_[tile]) + poly;
}

int NavMesh::island_of(uint64_t ref) const {
    if (!ref || !mesh_) return -1;
    unsigned salt = 0, tile = 0, poly = 0;
    mesh_->decodePolyId(static_cast<dtPolyRef>(ref), salt, tile, poly);
    // offsets_ has one entry more than the tiles, so a tile number in range passes this test.
    if (tile + 1 >= offsets_.size()) return -1;
    size_t i = static_cast<size_t>(offsets_[tile]) + poly;
    return i < islands_.size() ? islands_[i] : -1;
}

// Returns 0, Detour's null reference, when no polygon is near enough, and then leaves out
// untouched.
uint64_t NavMesh::nearest(const Vec3& p, float reach, Vec3* out) const {
    if (!query_ || !finite(p)) return 0;
    const float centre[3] = {p.x, p.y, p.z};
    // Half sizes of the search box: reach to each side, but always 4 up and down.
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
    // Fails when p is not directly over the polygon, as when it was snapped in from the side; the
    // snapped point's height serves then.
    if (dtStatusSucceed(query_->getPolyHeight(ref, pos, &h))) height = h;
    else height = at.y;
    return true;
}

bool NavMesh::reachable(const Vec3& from, const Vec3& to, float reach) const {
    int a = island_of(nearest(from, reach, nullptr));
    // Without the first test two positions off the mesh would both give -1 and count as connected.
    return a >= 0 && a == island_of(nearest(to, reach, nullptr));
}

// Follows the surface from polygon to polygon, not a line through the air. Only the start is
// snapped to the mesh.
bool NavMesh::straight(const Vec3& from, const Vec3& to) const {
    Vec3 a;
    dtPolyRef ra = static_cast<dtPolyRef>(nearest(from, 0.5f, &a));
    if (!ra || !finite(to)) return false;
    const float sa[3] = {a.x, a.y, a.z}, sb[3] = {to.x, to.y, to.z};
    float t = 0, normal[3];
    int n = 0;
    if (dtStatusFailed(query_->raycast(ra, sa, sb, filter_.get(), &t, normal, nullptr, &n, 0))) return false;
    // t is the part of the way covered before a wall, so 0.4 means blocked; Detour gives a huge
    // value when no wall is met.
    return t >= 1;
}

// Works in two stages: a chain of polygons from start to end, then the tightest line through it as
// corner points. Returns false with no corners when either end is more than 2 to the side of the
// mesh.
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
    // For a goal it cannot reach, Detour succeeds with a path to the polygon nearest to it, so
    // only the last polygon tells whether the path arrives.
    bool short_of = polys[count - 1] != rb;
    if (short_of) {
        // Towards the closest point of the last polygon reached.
        query_->closestPointOnPoly(polys[count - 1], sb, end, nullptr);
    }
    float pts[k_max_corners * 3];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(sa, end, polys, count, pts, nullptr, nullptr, &n, k_max_corners)) || n == 0)
        return false;
    // Room for a usual path at once, so that a character's next paths reuse it.
    corners.reserve(std::max<size_t>(static_cast<size_t>(n), 32));
    for (int i = 0; i < n; ++i) corners.push_back({pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]});
    if (partial) *partial = short_of;
    return true;
}

void NavMesh::triangles(std::vector<Vec3>& out) const {
    out.clear();
    if (!mesh_) return;
    const dtNavMesh& m = *mesh_;
    for (int t = 0; t < m.getMaxTiles(); ++t) {
        const dtMeshTile* tile = m.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& p = tile->polys[i];
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (int j = 0; j < pd.triCount; ++j) {
                // Four bytes per triangle: three vertex indices and one of edge flags.
                const unsigned char* tr = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below the polygon's vertex count are its own corners, and the rest
                    // go on into the detail vertices: with 4 corners, index 5 is detail vertex
                    // vertBase + 1.
                    const float* v = tr[k] < p.vertCount ? &tile->verts[p.verts[tr[k]] * 3]
                                                         : &tile->detailVerts[(pd.vertBase + tr[k] - p.vertCount) * 3];
                    out.push_back({v[0], v[1], v[2]});
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The running scene's mesh

namespace {

// The mesh belongs to one scene and one revision of its static colliders. built with a null mesh
// means that a build was tried and gave nothing, so current() does not try again on every call.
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
        // The end of another scene leaves this mesh alone.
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
        // Kept so that current() can tell whether the static colliders have changed since this
        // build.
        revision = Physics::static_revision(settings.layer_mask);
        Physics::static_triangles(scratch, settings.layer_mask);
        std::string why;
        mesh.reset();  // the old one's memory is free for the new one
        mesh = NavMesh::build(scratch, settings, &why);
        // A build's scratch (some megabytes for a field) is free now: hand it back to the
        // system rather than keep it for the next build.
        malloc_trim(0);
        build_triangles = scratch.size() / 3;
        // A scene with no static triangles is not worth a warning; one that has them and still
        // gives no mesh is.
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
    // The first request in a scene builds within the call, so that caller waits for it.
    if (!st.built || st.scene != s) return st.make(*s);
    if (st.checked_frame == Time::frame_count()) return st.mesh.get();
    // Counted from the last build in unscaled time, so slowed or frozen game time does not hold it
    // up. Once it has passed, the revision is compared at most once a frame.
    if (Time::unscaled_time() - st.built_at < st.settings.rebuild_interval) return st.mesh.get();
    st.checked_frame = Time::frame_count();
    if (Physics::static_revision(st.settings.layer_mask) != st.revision) return st.make(*s);
    return st.mesh.get();
}

// Builds at once, whatever the interval and the revision say.
const NavMesh* Navigation::rebuild() {
    NavState& st = nav_state();
    Scene* s = Engine::get().scene();
    if (!s) return nullptr;
    return st.make(*s);
}

void Navigation::set_settings(const NavSettings& s) {
    nav_state().settings = s;
    // The mesh was made with the old settings; the next call of current() makes one with the new.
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
