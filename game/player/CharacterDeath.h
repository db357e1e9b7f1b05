// The game's additions to a character of the shooter kit, next to its CharacterDamage: the
// scene-wired death event, the marker and the kill camera.
//
// Before the first frame (the kit's character start-up) prismfor := the character's first
// child, its marker, and enemycam := its second child, the kill camera (inactive in play).
// When a hit kills the character, an enemy (reports_to_level, set by the Enemy prefab)
// reports its death to the level that encloses it (LevelHandler::report_death), onDie is
// raised (the escorted companion wires robert_dead.player_Dead) and then the
// kill camera shows for one second of game time, in bullet time for the character's
// slow-motion death time, when all of these hold, tested in this order:
//   - the level controller's pack_counter is 4 (this kill already counted);
//   - the slow-motion death chance is at least a fresh random number in [0, 1] (drawn only
//     when the count matched);
//   - the player dealt the hit.
// A character with a death sound that falls as a ragdoll loses its marker. A plain death
// removes the whole character at the end of the frame, kill camera and all.
//
// Scene-set: onDie, reports_to_level. prismfor and enemycam are found, not set.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace rb {
class CharacterDamage;
struct DamageInfo;
}  // namespace rb

namespace game {

class CharacterDeath : public rb::Component {
public:
    static constexpr int k_kill_camera_count = 4;
    static constexpr double k_kill_camera_seconds = 1.0;

    rb::Event onDie;
    bool reports_to_level = false;
    rb::ObjectRef prismfor;
    rb::ObjectRef enemycam;

    // The kit's moments, through ShooterAdditions.
    void character_started(const rb::CharacterDamage& body);
    void character_killed(const rb::CharacterDamage& body, const rb::DamageInfo& hit);
    void ragdoll_fell(const rb::CharacterDamage& body);

    rb::Sequence offenemycam();

    static void describe(rb::ClassBuilder<CharacterDeath>& c);
};

}  // namespace game
