/*
 * Places the player, switches on the first enemy group, then pays for and counts kills. awake does
 * the placing and start the group; after that the component acts only when enemy_killed is called,
 * for example by LevelHandler::report_death.
 */
#include "game/level/Survival_LevelHandler.h"

#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"

namespace game {

namespace {
constexpr int32_t k_coins_per_kill = 50;
constexpr int32_t k_kills_per_round = 3;
}  // namespace

void Survival_LevelHandler::awake() {
    rb::Transform& spawn = *PlayerSpawnPosition;
    Player->transform().set_position(spawn.position());
    Player->transform().set_rotation(spawn.rotation());
}

void Survival_LevelHandler::start() {
    if (Enemies.empty()) throw rb::ContentError("Survival_LevelHandler.Enemies is empty");
    Enemies[0]->set_active(true);
}

void Survival_LevelHandler::enemy_killed() {
    --totalEnemies;
    add_coins(k_coins_per_kill);
    rb::Prefs::Save();
    // The count runs 3, 2, 1 and then back to 3, so 0 is never left standing after a kill.
    if (totalEnemies <= 0) totalEnemies = k_kills_per_round;
}

void Survival_LevelHandler::describe(rb::ClassBuilder<Survival_LevelHandler>& c) {
    c.field("totalEnemies", &Survival_LevelHandler::totalEnemies)
        .field("Enemies", &Survival_LevelHandler::Enemies)
        .field("PlayerSpawnPosition", &Survival_LevelHandler::PlayerSpawnPosition)
        .field("Player", &Survival_LevelHandler::Player);
    c.op("enemy_killed", &Survival_LevelHandler::enemy_killed);
}

}  // namespace game
