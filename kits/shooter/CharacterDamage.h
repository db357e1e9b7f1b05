// Hit points and death of a non-player character, and the hit zones that pass hits to it.
//
// CharacterDamage sits on the character's root. Its hit zones are colliders tagged "Flesh"
// at or below the root (layer k_layer_hitbox), each optionally with a HitZone that scales
// the hits it takes. Death takes one of two paths:
//   plain   - the character's object is removed at the end of the frame;
//   ragdoll - with at least two ragdoll bodies (objects with a collider and a Rigidbody,
//             kinematic while alive), the bodies are let go to fall under physics with the
//             hit's force, and the remains stay in the level. Once they lie still (every
//             body below sleeping speed for k_remains_rest_time, or asleep) or
//             `settle_time` seconds after the death at the most, they are
//             frozen where they lie and leave the physics (kinematic, colliders removed):
//             remains are scenery that nothing aims at or walks into, and a level's dead
//             then cost nothing to simulate however many of them pile up. Bodies that fall
//             later come to rest on the ground, not on older remains.
//
// Scene fields (defaults in brackets):
//   hit_points [100]
//   slow_motion_chance [0] (0 to 1), slow_motion_time [0] s: how likely a kill of this
//       character is shown in bullet time, and for how long; the kit leaves the roll to
//       the game's kill handling, which knows when a kill deserves it
//   death_sound ["death"]: played at death; empty for none
//   ragdoll_bodies: the bodies that fall at a ragdoll death
//   settle_time [5] s: the longest the remains move under physics; 0 for no limit (they
//       are frozen only once all of them sleep)
//   remains_time [0] s: how long after the death the remains stay where they lie; then
//       they sink into the ground over k_remains_sink_time seconds and leave the level, so
//       that a long fight (survival's endless waves) does not pile up its dead (or, with
//       on_remains_gone set, hand the character back to whoever keeps it). 0 keeps them for
//       as long as the level lasts.
// Run-time fields: dead, ragdoll, settled (the remains are frozen), sinking (on their way
// out).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "kits/shooter/Shooter.h"

namespace rb {

class HitZone : public Component {
public:
    bool head = false;       // hits here use the weapon's head multiplier
    float multiplier = 1;    // otherwise (limbs below 1, armour plates lower still)
    static void describe(ClassBuilder<HitZone>& c);
};

class CharacterDamage : public Component {
public:
    float hit_points = 100;
    float slow_motion_chance = 0;
    float slow_motion_time = 0;
    std::string death_sound = "death";
    std::vector<ObjectRef> ragdoll_bodies;
    float settle_time = 5;
    float remains_time = 0;

    // How long the remains take to sink out of sight, and how deep they go.
    static constexpr float k_remains_sink_time = 2.5f;
    static constexpr float k_remains_sink_depth = 1.2f;
    // How long the remains' bodies stay below sleeping speed before they count as at rest.
    static constexpr float k_remains_rest_time = 0.5f;

    // Called instead of removing the character once its remains have sunk away (a pool that
    // keeps its characters for reuse sets it); none: the character's object is removed.
    void (*on_remains_gone)(CharacterDamage&) = nullptr;

    // Run-time state.
    bool dead = false;
    bool ragdoll = false;
    bool settled = false;
    bool sinking = false;

    void start() override;
    void fixed_update() override;

    // The damage operation. A character whose hit points were already at zero or below
    // ignores the hit (returns false). When this hit brings them to zero or below, the
    // game's kill additions run, then the kit's death.
    bool apply_damage(const DamageInfo& info);
    // Damage from scene wiring: not the player's, no direction.
    void Damage(float amount);
    // The last hit taken (the killing one, once dead).
    const DamageInfo& last_hit() const { return last_hit_; }
    bool alive() const { return !dead && hit_points > 0; }
    // Ragdoll bodies still there; fewer than two means the death is plain.
    int ragdoll_body_count() const;

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<CharacterDamage>& c) { describe_fields(c); }

protected:
    // The kit's death, after the game's additions have run.
    void die(const DamageInfo& info);
    void fall_as_ragdoll(const DamageInfo& info);
    // Ragdoll remains: waits for them to come to rest, then freezes them.
    Sequence settle_routine();
    bool remains_asleep() const;
    bool remains_still() const;  // every body below the speeds below
    static constexpr float k_rest_speed = 0.1f;  // m/s, physics' own sleeping speeds
    static constexpr float k_rest_spin = 0.1f;   // rad/s
    int still_steps_ = 0;  // physics steps the remains have been below those speeds
    void freeze_remains();

private:
    DamageInfo last_hit_;
};

template <class T>
void CharacterDamage::describe_fields(ClassBuilder<T>& c) {
    c.field("hit_points", &CharacterDamage::hit_points);
    c.field("slow_motion_chance", &CharacterDamage::slow_motion_chance);
    c.field("slow_motion_time", &CharacterDamage::slow_motion_time);
    c.field("death_sound", &CharacterDamage::death_sound);
    c.field("ragdoll_bodies", &CharacterDamage::ragdoll_bodies);
    c.field("settle_time", &CharacterDamage::settle_time);
    c.field("remains_time", &CharacterDamage::remains_time);
    c.runtime_field("dead", &CharacterDamage::dead);
    c.runtime_field("ragdoll", &CharacterDamage::ragdoll);
    c.runtime_field("settled", &CharacterDamage::settled);
    c.runtime_field("sinking", &CharacterDamage::sinking);
    c.op("Damage", &CharacterDamage::Damage);
}

}  // namespace rb
