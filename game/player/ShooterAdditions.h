// The game's five additions to the shooter kit, registered once per run at the kit's
// extension points (ShooterHooks):
//   inventory start-up   StartingLoadout::apply, when the inventory's object carries one
//   player death         the line "Player Is Dead Hahahha" first, then, once bullet time
//                        has ended, the death sound has played and movement has stopped,
//                        LevelHandler::_instance->player_Dead()
//   restart (kit menu)   LevelHandler::_instance->player_Dead() before the kit's restart
//   character start-up, death and ragdoll
//                        CharacterDeath, when the character carries one
//   ammunition display   its new text copied into AmmoBullets::BulletCounter
// Death and restart are reported for the game's player only, the one whose controls are an
// InputControl; kit scenes without the game's components are left as the kit has them.
// The level code registers its report of survival kills first (its registrar runs before
// this one), so a kill camera sees a survival kill already counted, as a story kill is
// counted by its report to the enclosing level before the camera's test.
#pragma once

namespace game {

struct ShooterAdditions {
    static void install();
};

}  // namespace game
