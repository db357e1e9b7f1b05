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
// Story enemies report their deaths through their scene-wired on-die events. The survival
// copies of `zombie` cannot be wired one by one: the template's root carries the tag
// k_survival_tag, and the death of any character with that tag is reported to the running
// controller through _instance (give the template no on-die wiring of its own).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"

namespace game {

// The class-level _instance (empty once its scene has gone) comes from LevelHandlerStatics.
class LevelHandler : public rb::Component, public LevelHandlerStatics {
public:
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
    // Hooks the survival copies' deaths into the shooter kit; once per run.
    static void install_survival_reports();

private:
    void objective_step();
};

}  // namespace game
