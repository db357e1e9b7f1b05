// One weapon of the player's inventory: a gun (hitscan through the physics ray cast), a
// knife (melee) or hand grenades (thrown rigid bodies). The weapon object is a child of the
// inventory's holder, active only while in hand; its first child is the model.
//
// Scene fields (defaults in brackets):
//   kind [gun]: gun | melee | grenade
//   owned [false]: in the inventory and selectable
//   magazine, magazine_size [0, 30]; carried [0]: rounds outside the magazine, or for
//       grenades the number of grenades; no upper limit
//   fire_mode [semi]: semi | automatic | burst; can_semi, can_auto, can_burst choose which
//       modes "Fire Mode" cycles through; burst_count [3]
//   fire_interval [0.1] s between shots (game time, so bullet time slows the gun too)
//   damage [25], range [150] m, head_multiplier [2], pellets [1] rays per shot,
//   impact_force [3]: impulse on loose bodies
//   spread_hip [1.5], spread_aim [0.25], spread_move [2.5] at walking speed, spread_air [4],
//   spread_per_shot [0.35], spread_max [7] degrees (cone half-angles); spread_recovery [8]
//   degrees per second; crouching and lying down tighten it
//   recoil_pitch [1.0], recoil_yaw [0.35] degrees per shot
//   reload_time [2] s; zoom_fov [50] the field of view aiming down the sights
//   fire_sound ["gunshot"], reload_sound ["reload"], empty_sound ["empty"]
//   noise_radius [45] m: enemies within it hear the shot
//   projectile: the grenade template (an inactive object with a Grenade and a Rigidbody);
//   throw_speed [14] m/s
// Run-time fields: reloading, spread, shots_fired.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "kits/shooter/Shooter.h"

namespace rb {

class FpsPlayer;
class WeaponInventory;

enum class WeaponKind { gun, melee, grenade };
enum class FireMode { semi, automatic, burst };

class Weapon : public Component {
public:
    WeaponKind kind = WeaponKind::gun;
    bool owned = false;
    int32_t magazine = 0;
    int32_t magazine_size = 30;
    int32_t carried = 0;
    FireMode fire_mode = FireMode::semi;
    bool can_semi = true;
    bool can_auto = false;
    bool can_burst = false;
    int32_t burst_count = 3;
    float fire_interval = 0.1f;
    float damage = 25;
    float range = 150;
    float head_multiplier = 2;
    int32_t pellets = 1;
    float impact_force = 3;
    float spread_hip = 1.5f;
    float spread_aim = 0.25f;
    float spread_move = 2.5f;
    float spread_air = 4;
    float spread_per_shot = 0.35f;
    float spread_max = 7;
    float spread_recovery = 8;
    float recoil_pitch = 1.0f;
    float recoil_yaw = 0.35f;
    float reload_time = 2;
    float zoom_fov = 50;
    std::string fire_sound = "gunshot";
    std::string reload_sound = "reload";
    std::string empty_sound = "empty";
    float noise_radius = 45;
    ObjectRef projectile;
    float throw_speed = 14;

    // Run-time state.
    bool reloading = false;
    float spread = 0;  // the cone half-angle the next shot would use, degrees
    int32_t shots_fired = 0;

    void on_enable() override;
    void on_disable() override;
    void update() override;

    // Pulls the trigger once as the player: a shot, a stab or a throw. `ignore_cadence`
    // skips the wait between shots (the scenario runner's one shot); ammunition, reloads and
    // the inventory's switching still apply. Returns whether anything left the weapon.
    bool trigger(bool ignore_cadence = false);
    // Starts a reload when the magazine is not full and rounds are carried.
    bool reload();
    void Reload() { reload(); }
    void cycle_fire_mode();

    // The knife's strike, usable from any weapon in hand (the quick melee attack).
    bool strike(const Vec3& origin, const Vec3& dir, const DamageInfo& base);
    // Throws one grenade from `origin` along `dir`, adding `carrier_velocity`.
    bool throw_grenade(const Vec3& origin, const Vec3& dir, const Vec3& carrier_velocity, ObjectRef thrower,
                       bool by_player);

    // Whether the inventory may put it in hand: owned, and for grenades, some left.
    bool selectable() const { return kind == WeaponKind::grenade ? carried > 0 : owned; }
    bool uses_magazine() const { return kind == WeaponKind::gun && magazine_size > 0; }
    bool has_ammo() const;
    FpsPlayer* player() const;
    WeaponInventory* inventory() const;

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<Weapon>& c) { describe_fields(c); }

private:
    Sequence reload_routine();
    float current_spread(const FpsPlayer& p) const;
    void fire_hitscan(FpsPlayer& p);
    bool ready_to_fire() const;

    double next_shot_time_ = 0;
    int32_t burst_left_ = 0;
    float bloom_ = 0;  // extra spread from firing, recovering
};

template <class T>
void Weapon::describe_fields(ClassBuilder<T>& c) {
    c.enum_field("kind", &Weapon::kind,
                 {{"gun", WeaponKind::gun}, {"melee", WeaponKind::melee}, {"grenade", WeaponKind::grenade}});
    c.field("owned", &Weapon::owned);
    c.field("magazine", &Weapon::magazine);
    c.field("magazine_size", &Weapon::magazine_size);
    c.field("carried", &Weapon::carried);
    c.enum_field("fire_mode", &Weapon::fire_mode,
                 {{"semi", FireMode::semi}, {"automatic", FireMode::automatic}, {"burst", FireMode::burst}});
    c.field("can_semi", &Weapon::can_semi);
    c.field("can_auto", &Weapon::can_auto);
    c.field("can_burst", &Weapon::can_burst);
    c.field("burst_count", &Weapon::burst_count);
    c.field("fire_interval", &Weapon::fire_interval);
    c.field("damage", &Weapon::damage);
    c.field("range", &Weapon::range);
    c.field("head_multiplier", &Weapon::head_multiplier);
    c.field("pellets", &Weapon::pellets);
    c.field("impact_force", &Weapon::impact_force);
    c.field("spread_hip", &Weapon::spread_hip);
    c.field("spread_aim", &Weapon::spread_aim);
    c.field("spread_move", &Weapon::spread_move);
    c.field("spread_air", &Weapon::spread_air);
    c.field("spread_per_shot", &Weapon::spread_per_shot);
    c.field("spread_max", &Weapon::spread_max);
    c.field("spread_recovery", &Weapon::spread_recovery);
    c.field("recoil_pitch", &Weapon::recoil_pitch);
    c.field("recoil_yaw", &Weapon::recoil_yaw);
    c.field("reload_time", &Weapon::reload_time);
    c.field("zoom_fov", &Weapon::zoom_fov);
    c.field("fire_sound", &Weapon::fire_sound);
    c.field("reload_sound", &Weapon::reload_sound);
    c.field("empty_sound", &Weapon::empty_sound);
    c.field("noise_radius", &Weapon::noise_radius);
    c.field("projectile", &Weapon::projectile);
    c.field("throw_speed", &Weapon::throw_speed);
    c.runtime_field("reloading", &Weapon::reloading);
    c.runtime_field("spread", &Weapon::spread);
    c.runtime_field("shots_fired", &Weapon::shots_fired);
    c.op("Reload", &Weapon::Reload);
    c.op("CycleFireMode", &Weapon::cycle_fire_mode);
}

}  // namespace rb
