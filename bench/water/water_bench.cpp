// One buoyancy step of a floating hull, as FloatingGameEntityRealist runs it every physics
// step: the hull into world space, cut against a three-wave ocean sampled three times per
// corner, and the pressure and drag summed. Also counts heap allocations per step, which
// must be 0: the arrays are made once, when the hull is cached.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Scene.h"
#include "kits/water/MeshBuoyancy.h"
#include "kits/water/Ocean.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// GCC 12 takes a replaced operator delete calling free() for a mismatch with new; this pair
// is matched (malloc and free), so the warning is quieted here only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace rb;

// The small boat of content/prefabs/Boat.yaml: a pointed hull of 16 triangles.
std::vector<Vec3> boat_hull() {
    const Vec3 SL{-1, 0.35f, -2.5f}, SR{1, 0.35f, -2.5f}, ML{-1, 0.35f, 1.2f}, MR{1, 0.35f, 1.2f}, BW{0, 0.35f, 2.7f};
    const Vec3 sl{-0.8f, -0.4f, -2.4f}, sr{0.8f, -0.4f, -2.4f}, ml{-0.8f, -0.4f, 1}, mr{0.8f, -0.4f, 1}, bw{0, -0.4f, 2};
    std::vector<Vec3> v;
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) { v.insert(v.end(), {a, b, c, a, c, d}); };
    quad(SL, SR, MR, ML);
    v.insert(v.end(), {ML, MR, BW});
    quad(sl, ml, mr, sr);
    v.insert(v.end(), {ml, bw, mr});
    quad(SL, sl, sr, SR);
    quad(SL, ML, ml, sl);
    quad(SR, sr, mr, MR);
    quad(ML, BW, bw, ml);
    quad(MR, mr, bw, BW);
    return v;
}

// A finer hull: a capsule (16 sides, 288 triangles) stretched to 2 x 1 x 6 m.
std::vector<Vec3> round_hull() {
    std::vector<Vec3> v = mesh_triangles(MeshData{MeshShape::capsule, {}, {}, true});
    for (Vec3& p : v) p = Vec3::scale(p, {2, 0.5f, 1.5f});
    return v;
}

void buoyancy_step(benchmark::State& state, const std::vector<Vec3>& hull) {
    Scene scene("Bench");
    GameObject& sea = scene.create_object("Sea");
    Ocean& ocean = sea.add_component<Ocean>();
    ocean.amplitude = {0.16f, 0.07f, 0.03f};
    ocean.length = {18, 7, 3.5f};
    ocean.direction = {{1, 0, 0.35f}, {-0.4f, 0, 1}, {0.8f, 0, -0.6f}};
    ocean.speed = {3.4f, 2.2f, 1.5f};
    ocean.awake();
    // The game's wave height: three samples around each point.
    double t = 12.5;  // some game time into the run
    const WaveHeight realist = [&ocean, &t](const Vec3& p) {
        return (ocean.height_at(p + Vec3{-0.1f, 0, -0.1f}, t) + ocean.height_at(p + Vec3{0.1f, 0, -0.1f}, t) +
                ocean.height_at(p + Vec3{0, 0, 0.1f}, t)) /
               3.0f;
    };

    std::vector<WaterTriangle> local, world, wet, dry;
    cache_triangles(hull, local, world, wet, dry);
    uint32_t n_wet = 0, n_dry = 0;
    BodyMotion motion;
    motion.velocity = {0.3f, -0.1f, 2};
    motion.angular_velocity = {0.05f, 0.2f, 0.02f};
    motion.mass = 2400;
    const BuoyancySettings settings;
    const Quat roll = Quat::euler({4, 30, -6});

    long allocations = 0;
    float z = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        z += 0.02f;  // the boat and the waves move on between steps, so the cut differs every time
        t += 0.02;
        transform_triangles(local, world, {0, 0.05f, z}, roll);
        split_triangles(world, wet, dry, n_wet, n_dry, realist);
        motion.center_of_mass = {0, -0.2f, z};
        HullForces f = compute_forces(wet, n_wet, dry, n_dry, motion, settings, 9.81f, 0.02f);
        benchmark::DoNotOptimize(f);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["triangles"] = static_cast<double>(local.size());
    state.counters["wet"] = n_wet;
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_BuoyancyStep_Boat(benchmark::State& state) { buoyancy_step(state, boat_hull()); }
void BM_BuoyancyStep_RoundHull(benchmark::State& state) { buoyancy_step(state, round_hull()); }

BENCHMARK(BM_BuoyancyStep_Boat);
BENCHMARK(BM_BuoyancyStep_RoundHull);

}  // namespace

BENCHMARK_MAIN();
