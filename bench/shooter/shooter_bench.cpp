// One frame of a firefight: the player holding the trigger of an automatic rifle, and 20
// soldiers who have all seen the player, chasing, looking and shooting, on a yard with cover.
// The budget of a frame is 16.67 ms (60 frames a second); the report prints the share used.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/ShooterBench.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneFile.h"
#include "kits/registry/KitComponents.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/sound/Sound.h"

#ifndef RB_CONTENT_DIR
#define RB_CONTENT_DIR "content"
#endif

namespace {

using namespace rb;

constexpr double k_frame = 1.0 / 60.0;
constexpr double k_budget_ms = 1000.0 / 60.0;

// `spread`: the soldiers stand on a disc from 8 to 34 m around the player (all within sight
// and earshot), evenly whatever their number, instead of on four rings.
std::string fight_scene(int enemies, bool spread) {
    std::string y = "format: 1\nobjects:\n"
                    "  - {name: Ground, scale: [80, 1, 80], mesh: {shape: plane}, collider: {shape: box, size: [1, 0.1, 1], center: [0, -0.05, 0]}}\n";
    // Cover: a ring of low and high walls between the player and the soldiers.
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 0.785f;
        y += "  - {name: Cover" + std::to_string(i) + ", position: [" + std::to_string(7 * std::sin(a)) + ", 0.6, " +
             std::to_string(7 * std::cos(a)) + "], scale: [2, " + (i % 2 ? "1.2" : "2.4") +
             ", 0.4], mesh: {shape: box}, collider: {shape: box}}\n";
    }
    y += "  - prefab: Player\n    name: Player\n    components:\n"
         "      - {class: FpsPlayer, max_hit_points: 1000000000, hit_points: 1000000000}\n"
         "      - {class: WeaponInventory, first_weapon: 2, starting_weapons: [2]}\n";
    for (int i = 0; i < enemies; ++i) {
        float a = static_cast<float>(i) * 6.2832f / static_cast<float>(enemies);
        float r = 12.0f + static_cast<float>(i % 4) * 4.0f;
        if (spread) {
            // A sunflower: equal area per soldier.
            a = static_cast<float>(i) * 2.39996f;
            r = std::sqrt(64.0f + (34.0f * 34.0f - 64.0f) * (static_cast<float>(i) + 0.5f) / static_cast<float>(enemies));
        }
        float yaw = a * 57.2958f + 180.0f;  // facing the player
        y += "  - prefab: EnemySoldier\n    name: Soldier" + std::to_string(i) + "\n    position: [" +
             std::to_string(r * std::sin(a)) + ", 0, " + std::to_string(r * std::cos(a)) + "]\n    rotation: [0, " +
             std::to_string(yaw) + ", 0]\n    components:\n"
             // Hits still go through the damage operation, but nobody drops out of the fight.
             "      - {class: CharacterDamage, hit_points: 1000000000}\n";
    }
    return y;
}

void run_fight(benchmark::State& state, bool spread) {
    const int enemies = static_cast<int>(state.range(0));
    bench::start_shooter_kit(RB_CONTENT_DIR);
    Sound::load_catalogue(std::string(RB_CONTENT_DIR) + "/sounds.yaml");
    Random::seed(1);

    if (!bench::run_scene(RB_CONTENT_DIR, "Fight", fight_scene(enemies, spread))) {
        state.SkipWithError("the fight scene did not build");
        return;
    }
    Scene& s = *Engine::get().scene();
    auto* player = s.find_path("/Player")->get_component<FpsPlayer>();
    auto* input = s.find_path("/Player")->get_component<PlayerInput>();
    auto* inventory = s.find_path("/Player")->get_component<WeaponInventory>();
    // Let everyone see the player and close in before measuring.
    for (int i = 0; i < 120; ++i) Engine::get().step(k_frame);
    input->fireHold = true;
    int chasing = 0;
    for (NpcAI* npc : NpcAI::all()) chasing += npc->state == NpcState::chase;

    std::vector<std::pair<ObjectRef, Vec3>> start;
    for (NpcAI* npc : NpcAI::all()) start.emplace_back(npc->game_object().ref(), npc->transform().position());

    int64_t frames = 0;
    for (auto _ : state) {
        // The rifle never runs dry, so every frame pays for its shots.
        if (Weapon* w = inventory->current_weapon()) {
            w->magazine = w->magazine_size;
            w->carried = 1000;
        }
        player->transform().set_euler_angles({0, static_cast<float>(frames % 360), 0});  // sweep the fire round
        Engine::get().step(k_frame);
        ++frames;
        if (frames % 256 == 0) Sound::clear_played();
    }
    int npc_shots = 0;
    for (NpcAI* npc : NpcAI::all()) npc_shots += npc->shots_fired;
    Weapon* rifle = inventory->current_weapon();
    state.counters["rifle_shots_per_frame"] = rifle ? static_cast<double>(rifle->shots_fired) / static_cast<double>(frames) : 0;
    state.counters["enemy_shots_per_frame"] = static_cast<double>(npc_shots) / static_cast<double>(frames + 120);
    state.counters["player_hits_taken"] = player->hits_taken;
    state.counters["enemies_chasing"] = chasing;
    // Fair at any number: how many were on the move (chasing the player or searching where
    // they heard the shots) during the measured frames, and how many still fight.
    int walked = 0, fighting = 0;
    for (auto& [ref, from] : start)
        if (GameObject* o = ref.get()) walked += distance(o->transform().position(), from) > 1.0f;
    for (NpcAI* npc : NpcAI::all()) fighting += npc->state == NpcState::chase || npc->state == NpcState::alert;
    state.counters["enemies_walked"] = walked;
    state.counters["enemies_fighting_at_end"] = fighting;
    state.counters["enemies_alive"] = static_cast<double>(NpcAI::all().size());
    state.counters["budget_ms"] = k_budget_ms;
    Engine::get().reset();
    Physics::reset();
}

void BM_FirefightFrame(benchmark::State& state) { run_fight(state, false); }

// Enemy logic against the number of enemies: 100 and 1,000 soldiers fighting (chasing,
// looking, keeping apart, shooting) with the player firing; the whole frame of game logic.
void BM_EnemyFight(benchmark::State& state) { run_fight(state, true); }

}  // namespace

BENCHMARK(BM_FirefightFrame)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EnemyFight)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
