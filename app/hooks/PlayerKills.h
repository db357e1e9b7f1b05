// The player, and kills dealt the way the player deals them, for the scenario commands (kill,
// kill-enemies, fire, aim-at), the benchmarks and the reliability driver. A kill is a hit from
// the player's eye onto the character's first hit zone that takes every hit point it has left,
// so that the kill count, the game's kill additions, the death events and the ragdoll all
// follow as in play.
#pragma once

#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"

namespace rb {

// The player of the current scene: the one on the object tagged "Player", else the first.
FpsPlayer* scene_player();
// Gives the player hit points no fight uses up, for runs that must outlast any measurement.
void make_player_durable();

void kill_as_player(CharacterDamage& c);
// The first living enemy in scene order that is active and not being destroyed; none when
// there is no scene or no such enemy.
CharacterDamage* next_living_enemy();

}  // namespace rb
