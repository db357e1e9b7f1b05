// A thrown hand grenade: a small rigid body that explodes when its fuse runs out, hurting
// everyone within its radius with damage that falls off with distance. Walls between the
// blast and a hit zone shield it. The template sits inactive in the scene (the grenade
// weapon's `projectile`); each throw makes an active copy.
//
// Scene fields (defaults in brackets): fuse [3] s of game time, radius [7] m, damage [160]
// at the centre, force [14] impulse at the centre, explosion_sound ["explosion"],
// noise_radius [60] m, ground_friction [2.5] per second: how fast it stops rolling (the
// physics has no rolling resistance, and a ball on flat ground would roll for ever).
// Set by the throw: thrower, by_player. Run-time: exploded.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "kits/shooter/Shooter.h"

namespace rb {

class Grenade : public Component {
public:
    float fuse = 3;
    float radius = 7;
    float damage = 160;
    float force = 14;
    std::string explosion_sound = "explosion";
    float noise_radius = 60;
    float ground_friction = 2.5f;
    ObjectRef thrower;
    bool by_player = false;

    bool exploded = false;

    void start() override;
    void fixed_update() override;
    // Blows up now (once) and removes the grenade at the end of the frame. Returns how
    // many characters and players took damage.
    int explode();
    void Explode() { explode(); }

    // The damage at `distance` from the centre.
    float damage_at(float distance) const;

    static void describe(ClassBuilder<Grenade>& c);

private:
    Sequence fuse_routine();
};

}  // namespace rb
