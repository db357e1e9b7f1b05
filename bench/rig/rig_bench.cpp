// Animating soldiers in game logic: one frame of 200 soldiers' rigs posed (stride, aim,
// recoil, the two-bone reach of both arms), as SoldierRig does every frame. Goal: 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/common/ShooterBench.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Models.h"
#include "kits/shooter/SoldierRig.h"

#ifndef RB_CONTENT_DIR
#define RB_CONTENT_DIR "content"
#endif

namespace {

using namespace rb;

void BM_AnimateSoldiers(benchmark::State& state) {
    const int soldiers = static_cast<int>(state.range(0));
    bench::start_shooter_kit(RB_CONTENT_DIR);
    set_model_content(RB_CONTENT_DIR);
    std::string y = "format: 1\nobjects:\n";
    for (int i = 0; i < soldiers; ++i)
        y += "  - prefab: EnemySoldier\n    name: S" + std::to_string(i) + "\n    position: [" + std::to_string(i % 20 * 2) +
             ", 0, " + std::to_string(i / 20 * 2) + "]\n    components:\n      - {class: NpcAI, sight_range: 0, hearing_range: 0}\n";
    if (!bench::run_scene(RB_CONTENT_DIR, "Rigs", y)) {
        state.SkipWithError("the scene did not build");
        return;
    }
    Engine::get().step(1.0 / 60);
    std::vector<SoldierRig*> rigs;
    Engine::get().scene()->for_each_object([&](GameObject& o) {
        if (auto* r = o.get_component<SoldierRig>(); r && r->built()) rigs.push_back(r);
    });
    if (static_cast<int>(rigs.size()) != soldiers) {
        state.SkipWithError("not every rig was built");
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        // Half walk, a quarter run, a quarter stand and shoot; every tenth fires this frame.
        for (size_t i = 0; i < rigs.size(); ++i) {
            float speed = i % 4 < 2 ? 1.8f : i % 4 == 2 ? 4.0f : 0.0f;
            rigs[i]->animate(1.0f / 60, speed, i % 4 == 3, (frame + static_cast<int64_t>(i)) % 10 == 0, false);
        }
        ++frame;
    }
    state.counters["soldiers"] = soldiers;
    state.counters["goal_ms"] = 0.5;
    Engine::get().reset();
    Physics::reset();
    set_model_content("");
}

}  // namespace

BENCHMARK(BM_AnimateSoldiers)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
