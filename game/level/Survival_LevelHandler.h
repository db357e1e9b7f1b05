// A second kill counter the survival arena may carry: pays 50 coins for every kill wired to
// it and counts down from 3 again and again. It spawns nothing; the waves are the level
// controller's.
//
// Scene-set: Enemies (entry 0, the arena's enemy group, is activated before the first
// frame), PlayerSpawnPosition, Player. totalEnemies defaults to 3.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class Survival_LevelHandler : public rb::Component {
public:
    int32_t totalEnemies = 3;
    std::vector<rb::ObjectRef> Enemies;
    rb::TransformRef PlayerSpawnPosition;
    rb::ObjectRef Player;

    void awake() override;
    void start() override;

    void enemy_killed();

    static void describe(rb::ClassBuilder<Survival_LevelHandler>& c);
};

}  // namespace game
