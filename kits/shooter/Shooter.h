// The shooter kit's shared vocabulary: collision layers, the damage record, the extension
// points the game plugs into, and the look-up from a struck collider to whoever takes the hit.
//
// Index
//   layers and masks     which colliders bodies, shots and sight rays see
//   DamageInfo           one hit, as the damage operations take it
//   ShooterHooks         the game's additions, run at fixed moments of the kit's components
//   DamageTarget         a struck collider -> the character or player it belongs to
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

namespace rb {

class CharacterDamage;
class FpsPlayer;
class WeaponInventory;
class AmmoDisplay;

// ---------------------------------------------------------------------------------------
// Layers. Level geometry stays on layer 0; characters' hit zones, the player's body and
// loose debris get layers of their own so that each kind of ray can skip what it must.

constexpr int k_layer_hitbox = 8;      // colliders tagged "Flesh" on characters
constexpr int k_layer_player = 9;      // the player's body capsule
constexpr int k_layer_debris = 10;     // grenades in flight and fallen bodies: nothing aims at them

constexpr uint32_t layer_bit(int layer) { return 1u << layer; }

// The player's body is blocked by the level and by characters, not by its own grenades.
constexpr uint32_t k_mask_player_move =
    k_all_layers & ~(layer_bit(k_layer_ignore_raycast) | layer_bit(k_layer_player) | layer_bit(k_layer_debris));
// The player's shots start inside its own capsule, so they skip it.
constexpr uint32_t k_mask_player_shot = k_mask_player_move;
// Characters walk through each other and the player (they steer apart instead), so their
// bodies only meet the level.
constexpr uint32_t k_mask_level =
    k_mask_player_move & ~layer_bit(k_layer_hitbox);
// Sight lines and characters' shots stop at the level, at characters and at the player.
constexpr uint32_t k_mask_sight = k_all_layers & ~(layer_bit(k_layer_ignore_raycast) | layer_bit(k_layer_debris));

// ---------------------------------------------------------------------------------------
// One hit.

struct DamageInfo {
    float amount = 0;
    Vec3 direction;            // the way the attack travelled (unit length or zero)
    Vec3 attacker_position;
    ObjectRef attacker;
    bool by_player = false;    // the player (its gun, knife or grenade) dealt it
    bool explosion = false;
    ObjectRef body_part;       // the hit zone that was struck, if any
    float force = 0;           // impulse along `direction` for bodies that fall
};

// ---------------------------------------------------------------------------------------
// Extension points. The game registers functions here once at start-up; the kit calls them
// at the moments named below and knows nothing else of them. Each call is guarded: a fault
// in one addition is logged and the kit's own handling goes on, so a broken scene reference
// in the game cannot leave a character standing half dead.

struct ShooterHooks {
    template <class... A>
    using List = std::vector<std::function<void(A...)>>;

    // First thing in the inventory's start-up, before it chooses the gun in hand.
    static inline List<WeaponInventory&> inventory_start;
    // The player's death: `player_dying` before the kit does anything, `player_death_report`
    // after bullet time has ended, the death sound has played and movement has stopped, and
    // before the fade begins.
    static inline List<FpsPlayer&> player_dying;
    static inline List<FpsPlayer&> player_death_report;
    // First thing in the restart-level operation.
    static inline List<FpsPlayer&> player_restart;
    // Before the first frame of a character's damage component.
    static inline List<CharacterDamage&> character_start;
    // A hit has brought the character's hit points to zero or below; the kit's own death
    // (plain or ragdoll) follows.
    static inline List<CharacterDamage&, const DamageInfo&> character_killed;
    // The ragdoll death: the body has gone limp; the death sound plays right after.
    static inline List<CharacterDamage&> ragdoll_death;
    // The ammunition display's refresh wrote a new text into its widget.
    static inline List<AmmoDisplay&, const std::string&> ammo_refreshed;
    // The player's hit points as shown (rounded up, never below 0): at its start and whenever
    // they change, whether or not the player has a health text of its own.
    static inline List<FpsPlayer&, int> health_shown;

    static void clear();

    // Calls every function of a list, each under the engine's error guard.
    template <class... A, class... B>
    static void run(const List<A...>& list, const Component* owner, const char* what, B&&... args) {
        for (const auto& fn : list)
            Scene::guarded(owner, what, [&] { fn(args...); });
    }
};

// ---------------------------------------------------------------------------------------
// From a struck collider to the one who takes the damage: the nearest character damage
// component or player component on the collider's object or above it.

struct DamageTarget {
    CharacterDamage* character = nullptr;
    FpsPlayer* player = nullptr;
    explicit operator bool() const { return character || player; }
    bool alive() const;
    GameObject* object() const;
    // Applies the hit; returns whether it was taken (a dead target ignores it).
    bool take(const DamageInfo& info) const;
};

DamageTarget find_damage_target(GameObject& struck);

// The extra factor a hit zone gives: its own multiplier, or `head_multiplier` on a head.
float hit_zone_factor(const GameObject& struck, float head_multiplier);

// A ray cast that passes through the colliders of `self` (and everything below it): a
// character looking or shooting from inside its own body.
bool raycast_past(const GameObject& self, const Vec3& origin, const Vec3& direction, float max_distance,
                  RaycastHit& hit, uint32_t layer_mask);

// World-space centre of an object's collider, or its position when it has none.
Vec3 collider_centre(const GameObject& obj);
// Centre of the box around every active collider at or below `obj` (its position when there
// are none): where to aim at a character.
Vec3 body_centre(const GameObject& obj);

// A direction inside a cone of `degrees` half-angle around `dir`, spread evenly over the
// cone's disc, from the run's random generator.
Vec3 spread_direction(const Vec3& dir, float degrees);

// Heading of a direction in degrees about the world up axis (0 along +Z, 90 along +X).
float yaw_of(const Vec3& dir);
// The signed difference b - a between two headings, in (-180, 180].
float delta_angle(float a, float b);

}  // namespace rb
