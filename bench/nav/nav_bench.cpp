// Navigation on a level the size of today's field (240 x 240 m, walled) with 500 static
// pieces (walls, crates, containers, some turned) scattered over it: building the mesh from
// the scene's colliders, and path queries between random points on it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"

namespace rb {
namespace {

// The box collider is centred on pos, so a piece stands on the ground only if pos.y is half its
// height; yaw is in degrees about the y axis.
void add_box(Scene& s, const std::string& name, const Vec3& pos, const Vec3& size, float yaw = 0) {
    GameObject& o = s.create_object(name);
    ColliderData c;
    c.shape = ColliderShape::box;
    c.size = size;
    o.collider = c;
    o.transform().set_position(pos);
    o.transform().set_rotation(Quat::euler({0, yaw, 0}));
}

// Lives as long as one benchmark function. It fills the shared engine state and its destructor
// clears that again, also on an early return, so two of these must not overlap.
struct Field {
    Field() {
        Log::set_echo(false);
        Engine::get().reset();
        Physics::reset();
        Navigation::reset();
        Engine::get().set_scene(std::make_unique<Scene>("Bench"));
        Scene& s = *Engine::get().scene();
        // Centred at -0.1 with a thickness of 0.2, which puts the top face at y = 0, where the
        // walls and pieces stand.
        add_box(s, "Ground", {0, -0.1f, 0}, {240, 0.2f, 240});
        add_box(s, "Wall1", {0, 2, 120}, {240, 4, 1});
        add_box(s, "Wall2", {0, 2, -120}, {240, 4, 1});
        add_box(s, "Wall3", {120, 2, 0}, {1, 4, 240});
        add_box(s, "Wall4", {-120, 2, 0}, {1, 4, 240});
        // The fixed seed repeats the same layout on each run. Adding, removing or reordering draws
        // changes every later piece and makes timings incomparable with earlier ones.
        std::mt19937 rng(11);
        // The walls' inner faces are at 119.5, so a centre within 110 keeps even a turned 6 m
        // piece inside.
        std::uniform_real_distribution<float> at(-110, 110), u(0, 1);
        for (int i = 0; i < 500; ++i) {
            Vec3 size;
            switch (i % 4) {
                case 0: size = {6, 3, 0.3f}; break;             // a wall
                case 1: size = {1, 1, 1}; break;                // a crate
                case 2: size = {6, 2.6f, 2.4f}; break;          // a container
                default: size = {3, 0.8f, 0.8f}; break;         // sandbags
            }
            // About 30% of the pieces are turned, by up to 90 degrees. These take two draws from
            // u, the others one.
            float yaw = u(rng) < 0.3f ? u(rng) * 90 : 0;
            add_box(s, "Piece" + std::to_string(i), {at(rng), size.y * 0.5f, at(rng)}, size, yaw);
        }
        Physics::sync_transforms();
    }
    ~Field() {
        Navigation::reset();
        Engine::get().reset();
        Physics::reset();
    }
};

// From the scene: collecting the colliders' triangles and building the mesh.
void BM_NavBuildField500(benchmark::State& state) {
    // Built before the timed loop, so creating the scene isn't measured.
    Field f;
    size_t polys = 0;
    for (auto _ : state) {
        const NavMesh* m = Navigation::rebuild();
        if (!m) {
            // SkipWithError doesn't leave the loop by itself, hence the return.
            state.SkipWithError("no navigation mesh");
            return;
        }
        polys = m->polygon_count();
    }
    state.counters["polygons"] = static_cast<double>(polys);
    state.counters["triangles"] = static_cast<double>(Navigation::last_build_triangles());
    state.SetLabel("240 x 240 m, 500 pieces");
}
// The count is fixed at five builds instead of being calibrated by the library.
BENCHMARK(BM_NavBuildField500)->Unit(benchmark::kMillisecond)->Iterations(5);

// One path across the field between random points (most bend around pieces).
void BM_NavPath(benchmark::State& state) {
    Field f;
    const NavMesh* m = Navigation::rebuild();
    if (!m) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(-100, 100);
    std::vector<std::pair<Vec3, Vec3>> pairs;
    // Draws until 256 pairs have both ends on the mesh, leaving the snapping out of the timing.
    while (pairs.size() < 256) {
        Vec3 a{at(rng), 0, at(rng)}, b{at(rng), 0, at(rng)}, pa, pb;
        if (m->nearest_point(a, pa) && m->nearest_point(b, pb)) pairs.push_back({pa, pb});
    }
    std::vector<Vec3> corners;
    size_t i = 0, total = 0;
    for (auto _ : state) {
        // Cycles through the pairs: 1000 iterations make three full rounds and 232 more.
        // Afterwards i equals the number of queries, which the average below divides by.
        const auto& [a, b] = pairs[i++ % pairs.size()];
        m->find_path(a, b, corners);
        total += corners.size();
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["corners"] = static_cast<double>(total) / static_cast<double>(std::max<size_t>(1, i));
}
BENCHMARK(BM_NavPath)->Unit(benchmark::kMicrosecond);

void BM_NavNearestPoint(benchmark::State& state) {
    Field f;
    const NavMesh* m = Navigation::rebuild();
    if (!m) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-110, 110);
    Vec3 out;
    // Points are drawn inside the timed loop, so each result includes two random draws besides the
    // query.
    for (auto _ : state) benchmark::DoNotOptimize(m->nearest_point({at(rng), 0.5f, at(rng)}, out));
}
BENCHMARK(BM_NavNearestPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rb

BENCHMARK_MAIN();
