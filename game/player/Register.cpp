/*
 * Puts the player folder's scene components into the class registry under the names given here,
 * then hooks the game's additions into the shooter kit.
 */
#include "engine/core/Reflect.h"
#include "game/player/CharacterDeath.h"
#include "game/player/InputControl.h"
#include "game/player/ShooterAdditions.h"
#include "game/player/StartingLoadout.h"
#include "game/registry/GameComponents.h"

namespace game {

void register_player_components() {
    rb::ClassRegistry::add<InputControl>("InputControl");
    rb::ClassRegistry::add<StartingLoadout>("StartingLoadout");
    rb::ClassRegistry::add<CharacterDeath>("CharacterDeath");
    ShooterAdditions::install();
}

}  // namespace game
