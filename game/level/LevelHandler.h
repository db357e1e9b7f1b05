// The level controller of the gameplay scenes: puts the player at the spawn point, counts
// kills and pays for them, releases a story level's enemy groups five kills at a time, runs
// the level's objective step when the last group is cleared, spawns the survival waves and
// turns the player's death into the level-failed screen.
//
// Scene-set: PlayerSpawnPosition, Player, eneTxt, killedTxt, Enemies (survival spawn points,
// entries 0..4 used), zombie (the survival enemy template: active itself under an inactive
// holder, so that it never plays while its copies do), EnemiesPack (story
// groups in release order; entry 0 active in the scene, the rest inactive). totalEnemies
// defaults to 5.
//
// Set by each level's own file: survival (true for the survival arena: waves instead of
// groups), and the objective step run when the last group is cleared: objective_message
// (the HUD's announcement), objective (the object whose first child is switched on: the
// next part of the mission) and rank (written to the store), for the level numbered `level`.
// Survival waves go round the spawn points: the first wave stands at points 0..4, each
// later one at the next five in the list (wrapping), so that with more than five points
// the fight comes from another side each time. wave_growth [0]: how much harder each wave
// hits than the one before (its soldiers' damage times 1 + wave_growth x waves before it,
// at most k_max_wave_strength times the template's; their hit points stay, so the rounds a
// kill takes do not jump); wave counts the waves made.
// remains_time [45] s: how long the survival waves' dead lie in the arena before they sink
// away (CharacterDamage.remains_time of each copy; 0 keeps them), so that an endless fight
// does not pile up its dead.
// The waves' soldiers come from a pool: pool_size [25] copies of `zombie` are made switched
// off as the arena loads (with their drawn bodies), each with the state it was made in kept
// (ObjectSnapshot). A wave takes the first soldiers free, puts each back as it was made and
// sends it in; a soldier whose remains have sunk away is switched off and free again. When
// every one is in the fight or lying in the arena, a wave makes new ones, which join the
// pool. A steady fight therefore makes no objects at all.
// A level without an objective, or one played while "Selected_Level" names another number
// (an edited store), ends with the level-complete screen instead.
//
// Deaths: an enemy (CharacterDeath.reports_to_level) reports to the controller of the level
// that encloses it (report_death). The survival copies of `zombie` are made outside any
// level: the template's root carries the tag k_survival_tag, and the death of any character
// with that tag is reported to the running controller through _instance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/core/Snapshot.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"

namespace rb {
class CharacterDamage;
}

namespace game {

// The class-level _instance (empty once its scene has gone) comes from LevelHandlerStatics.
class LevelHandler : public rb::Component, public LevelHandlerStatics {
public:
    LevelHandler() = default;
    LevelHandler(const LevelHandler&) = delete;  // it owns its pool
    LevelHandler& operator=(const LevelHandler&) = delete;

    rb::TransformRef PlayerSpawnPosition;
    rb::ObjectRef Player;
    rb::CompRef<rb::Text> eneTxt;
    rb::CompRef<rb::Text> killedTxt;
    int32_t totalEnemies = 5;
    int32_t totalkilled = 0;
    std::vector<rb::TransformRef> Enemies;
    rb::ObjectRef zombie;
    std::vector<rb::ObjectRef> EnemiesPack;
    int32_t pack_counter = 0;
    int32_t i = 0;
    bool survival = false;
    int32_t level = 0;
    rb::ObjectRef objective;
    rb::Event objective_message;
    int32_t rank = 0;
    float remains_time = 45;
    float wave_growth = 0;
    int32_t wave = 0;
    int32_t pool_size = 25;
    static constexpr float k_max_wave_strength = 3;

    void awake() override;
    void start() override;
    void update() override;

    void enemy_killed();
    void player_Dead();
    void ActiveEnemies();
    rb::Sequence delayLevelComplete();
    rb::Sequence delayLevelFailed();

    static void describe(rb::ClassBuilder<LevelHandler>& c);

    static constexpr const char* k_survival_tag = "SurvivalEnemy";
    // The death of `who` counted by the level that encloses it: the nearest ancestor with a
    // survival controller (Survival_LevelHandler) or a level controller. A character with
    // k_survival_tag is counted by the level controller through its tag already, so only a
    // survival controller hears of it here. Nothing encloses it: nothing is counted.
    static void report_death(const rb::GameObject& who);
    // Hooks the survival copies' deaths into the shooter kit; once per run.
    static void install_survival_reports();

    // Survival's pool: soldiers made so far, and those free for the next wave.
    size_t pooled() const { return pool_.size(); }
    size_t pooled_free() const;

private:
    void objective_step();
    void check_spawn_points() const;

    struct Pooled {
        rb::ObjectRef soldier;
        std::unique_ptr<rb::ObjectSnapshot> made;  // null: its state could not be kept (used once)
        bool free = true;
    };
    std::vector<Pooled> pool_;
    Pooled& make_pooled();
    rb::GameObject& wave_soldier();
    static void remains_gone(rb::CharacterDamage& body);
};

}  // namespace game
