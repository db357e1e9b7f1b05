// The object model's hot paths: find-by-name (some components do it every frame) and the
// per-frame cost of live and inactive objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace rb {
namespace {

class Idle : public Component {
public:
    void update() override {}
    static void describe(ClassBuilder<Idle>&) {}
};

// A scene of n named objects, a few of them sharing a name, looked up by an exact name.
void BM_FindByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene("Bench");
    for (int i = 0; i < n; ++i) scene.create_object("Object" + std::to_string(i));
    scene.begin();
    std::string names[4] = {"Object7", "Object" + std::to_string(n / 2), "Object" + std::to_string(n - 1), "Missing"};
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.find(names[k++ & 3]));
    }
}
BENCHMARK(BM_FindByName)->Arg(100)->Arg(10000);

// What an index saves: the same look-up as a scan over the scene.
void BM_FindByScan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene("Bench");
    for (int i = 0; i < n; ++i) scene.create_object("Object" + std::to_string(i));
    std::string target = "Object" + std::to_string(n / 2);
    for (auto _ : state) {
        GameObject* found = nullptr;
        scene.for_each_object([&](GameObject& o) {
            if (!found && o.name() == target && o.active_in_hierarchy()) found = &o;
        });
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByScan)->Arg(100)->Arg(10000);

// One frame with `live` components whose update() does nothing and `inactive` objects that
// carry the same component; reported per live component.
void BM_Frame(benchmark::State& state) {
    const int live = static_cast<int>(state.range(0));
    const int inactive = static_cast<int>(state.range(1));
    Log::set_echo(false);
    ClassRegistry::add<Idle>("Idle");
    Engine& eng = Engine::get();
    eng.set_scene(std::make_unique<Scene>("Bench"));
    Scene& s = *eng.scene();
    for (int i = 0; i < live; ++i) s.create_object("Live").add_component<Idle>();
    for (int i = 0; i < inactive; ++i) {
        GameObject& o = s.create_object("Sleeping");
        o.add_component<Idle>();
        o.set_active(false);
    }
    eng.step(1.0 / 60.0);
    for (auto _ : state) eng.step(1.0 / 60.0);
    state.counters["ns_per_live_component"] = benchmark::Counter(
        static_cast<double>(live) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    eng.set_scene(nullptr);
}
BENCHMARK(BM_Frame)->Args({1000, 0})->Args({1000, 1000})->Args({1000, 10000})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rb

BENCHMARK_MAIN();
