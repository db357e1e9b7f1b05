/*
 * Fires, reloads and counts the ammunition of one weapon, whether a gun, a knife or grenades.
 * update() reads the player's input each frame and decides when to pull; trigger() then checks
 * readiness, cadence and ammunition before it passes on to fire_hitscan(), strike() or
 * throw_grenade(). The cadence rests on next_shot_time_, the widening of the cone on bloom_, and a
 * running burst on burst_left_. A reload is a sequence that moves the rounds only at its end, and
 * the reloading flag blocks the trigger until then.
 */
#include "kits/shooter/Weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Grenade.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/sound/Sound.h"

namespace rb {

namespace {

// A dry trigger clicks at most this often, however long fire is held.
constexpr float k_empty_click_interval = 0.3f;
// A knife swing that misses the ray still catches a hit zone this close to its end.
constexpr float k_melee_radius = 0.45f;

// The search begins at the object itself, then climbs, and gives null when no ancestor has the
// component.
template <class T>
T* up_the_tree(const GameObject& from) {
    for (const GameObject* o = &from; o; o = o->parent())
        if (T* c = o->get_component<T>()) return c;
    return nullptr;
}

// The player's own sounds come from just in front of the eyes: centred, at full strength.
void play(const std::string& clip) {
    if (!clip.empty()) Sound::play(clip);
}

// Where a shot seems to leave the gun, seen from the eye: a little ahead, right and down.
Vec3 muzzle_of(const FpsPlayer& p) {
    // Looking straight up or down makes the cross product vanish, so the x axis stands in for the
    // right. This point only feeds the shot's visible effect; the rays start at the eye.
    Vec3 f = p.aim_direction();
    Vec3 right = cross(Vec3{0, 1, 0}, f);
    right = right.length_sq() > 1e-8f ? right.normalized() : Vec3{1, 0, 0};
    return p.eye_position() + f * 0.9f + right * 0.22f - Vec3{0, 0.18f, 0};
}

}  // namespace

FpsPlayer* Weapon::player() const { return up_the_tree<FpsPlayer>(game_object()); }

WeaponInventory* Weapon::inventory() const { return up_the_tree<WeaponInventory>(game_object()); }

// Rounds outside the magazine count too, so a gun with an empty magazine and a reserve still has
// ammunition.
bool Weapon::has_ammo() const {
    switch (kind) {
        case WeaponKind::gun: return magazine > 0 || carried > 0;
        case WeaponKind::grenade: return carried > 0;
        case WeaponKind::melee: return true;
    }
    return false;
}

// next_shot_time_ is left alone, so putting a weapon away and drawing it again does not shorten
// the wait between shots.
void Weapon::on_enable() {
    bloom_ = 0;
    burst_left_ = 0;
}

void Weapon::on_disable() {
    // Putting the weapon away cancels a reload in progress (its sequence ends here too).
    reloading = false;
    burst_left_ = 0;
    // The zoom is kept on the player and not here, so it has to be cleared when this weapon stops
    // updating.
    if (FpsPlayer* p = player()) p->set_zoom_fov(0);
}

void Weapon::cycle_fire_mode() {
    // The order must match FireMode, since its values index this array. From semi with only semi
    // and burst allowed, the loop skips 1 and settles on 2; its third step comes back to the
    // current mode, and with nothing allowed the mode stays.
    const bool allowed[3] = {can_semi, can_auto, can_burst};
    int m = static_cast<int>(fire_mode);
    for (int i = 1; i <= 3; ++i) {
        int next = (m + i) % 3;
        if (allowed[next]) {
            fire_mode = static_cast<FireMode>(next);
            break;
        }
    }
    burst_left_ = 0;
}

// With the defaults, walking at a motion fraction of 1 gives 1.5 + 2.5 = 4 degrees from the hip,
// or 3 when crouched; aiming halves the motion's part, giving 0.25 + 1.25 = 1.5.
float Weapon::current_spread(const FpsPlayer& p) const {
    if (kind != WeaponKind::gun) return 0;
    bool aim = p.aiming();
    float s = aim ? spread_aim : spread_hip;
    float moving = spread_move * std::min(1.6f, p.motion_fraction());
    if (!p.grounded) moving += spread_air;
    s += moving * (aim ? 0.5f : 1.0f) + bloom_;
    if (p.stance == Stance::crouch) s *= 0.75f;
    if (p.stance == Stance::prone) s *= 0.55f;
    // The cap gives way to the weapon's own base cone, so a gun whose spread_hip exceeds
    // spread_max is not narrowed by it.
    return std::min(s, std::max(spread_max, aim ? spread_aim : spread_hip));
}

// A weapon with no inventory above it counts as in hand. A true result also proves that player()
// is not null, which trigger() relies on.
bool Weapon::ready_to_fire() const {
    const FpsPlayer* p = player();
    if (!p || p->dead || p->restarting || reloading) return false;
    const WeaponInventory* inv = inventory();
    return !inv || inv->ready_for(*this);
}

void Weapon::update() {
    FpsPlayer* p = player();
    if (!p) return;
    float dt = Time::delta_time();
    // With the defaults one shot's 0.35 degrees are gone in about 0.044 s, less than the 0.1 s
    // between shots.
    bloom_ = std::max(0.0f, bloom_ - spread_recovery * dt);
    spread = current_spread(*p);
    p->set_zoom_fov(kind == WeaponKind::gun ? zoom_fov : 0);

    const PlayerInput* in = p->input();
    // A frame in which no time passes fires nothing, and like death it drops the rest of a burst.
    if (!in || p->dead || p->restarting || !(dt > 0)) {
        burst_left_ = 0;
        return;
    }
    if (in->fireModePress && kind == WeaponKind::gun) cycle_fire_mode();
    // Handled before the trigger, so a reload begun this frame already holds back the shot.
    if (in->reloadPress) reload();

    if (kind != WeaponKind::gun) {
        if (in->firePress) trigger();
        return;
    }
    switch (fire_mode) {
        case FireMode::semi:
            if (in->firePress) trigger();
            break;
        case FireMode::automatic:
            if (in->fireHold) trigger();
            break;
        case FireMode::burst:
            // A press during a burst is ignored, and a burst_count of zero or less still gives one
            // shot.
            if (in->firePress && burst_left_ == 0) burst_left_ = std::max(1, burst_count);
            if (burst_left_ > 0) {
                if (trigger())
                    --burst_left_;
                else if (magazine <= 0 || reloading || !ready_to_fire())
                    burst_left_ = 0;  // a burst that cannot go on ends; a wait between shots does not
            }
            break;
    }
}

// True means a shot, a throw or a swing, even a swing that hit nothing. Clicks and reloads return
// false, which update() must tell apart from a mere wait when it counts a burst.
bool Weapon::trigger(bool ignore_cadence) {
    if (!ready_to_fire()) return false;
    FpsPlayer& p = *player();
    const double now = Time::time();
    // The small margin keeps rounding in the clock from putting off a shot that is due by a whole
    // frame.
    if (!ignore_cadence && now + 1e-6 < next_shot_time_) return false;
    // Keep the cadence exact when frames and shots do not line up, without banking shots
    // across a pause in firing.
    auto spend = [&](float interval) {
        // With an interval of 0.1, a shot due at 1.00 but fired at 1.01 puts the next at 1.10, not
        // 1.11. After a pause until 5.0 the due time first moves up to 5.0, so the next is at 5.1.
        if (now - next_shot_time_ > interval) next_shot_time_ = now;
        next_shot_time_ = std::max(next_shot_time_ + interval, now);
    };

    DamageInfo base;
    base.attacker = p.game_object().ref();
    base.attacker_position = p.eye_position();
    base.by_player = true;

    switch (kind) {
        case WeaponKind::melee:
            strike(p.eye_position(), p.aim_direction(), base);
            spend(fire_interval);
            ++shots_fired;
            return true;
        case WeaponKind::grenade:
            if (carried <= 0) {
                play(empty_sound);
                spend(k_empty_click_interval);
                return false;
            }
            throw_grenade(p.eye_position() + p.aim_direction() * 0.5f, p.aim_direction(), p.velocity(),
                          p.game_object().ref(), true);
            spend(fire_interval);
            ++shots_fired;
            return true;
        case WeaponKind::gun:
            break;
    }
    if (magazine <= 0) {
        // An empty gun reloads itself on the trigger when it can, and clicks when it cannot.
        if (!reload()) {
            play(empty_sound);
            spend(k_empty_click_interval);
        }
        return false;
    }
    // From here on the shot counts even if every ray misses. ViewModel watches shots_fired to show
    // the kick and the flash.
    --magazine;
    fire_hitscan(p);
    spend(fire_interval);
    ++shots_fired;
    return true;
}

// Each pellet gets its own direction inside one shared cone and deals the full damage. Bloom,
// recoil, sound and noise come once per shot, after the rays, so a shot does not widen its own
// cone.
void Weapon::fire_hitscan(FpsPlayer& p) {
    const Vec3 origin = p.eye_position();
    const Vec3 aim = p.aim_direction();
    const float cone = current_spread(p);
    for (int i = 0; i < std::max(1, pellets); ++i) {
        Vec3 dir = spread_direction(aim, cone);
        RaycastHit hit;
        if (!Physics::raycast(origin, dir, range, hit, k_mask_player_shot)) continue;
        GameObject& struck = *hit.object;
        Feedback::impact(hit.point, hit.normal, Feedback::surface_of(struck, hit.normal));
        if (struck.compare_tag("Flesh")) {
            DamageTarget target = find_damage_target(struck);
            // Read before the damage, so that of several pellets only the one that ends the
            // target's life reports a kill.
            bool was_alive = target.alive();
            const auto* zone = struck.get_component<HitZone>();
            DamageInfo info;
            info.amount = damage * hit_zone_factor(struck, head_multiplier);
            info.direction = dir;
            info.attacker_position = origin;
            info.attacker = p.game_object().ref();
            info.by_player = true;
            info.body_part = struck.ref();
            info.force = impact_force;
            if (target.take(info)) Feedback::hit_confirmed(zone && zone->head, was_alive && !target.alive());
        }
        // is_kinematic is read after the damage was dealt, so the push goes by the body's state at
        // that moment.
        if (auto* body = struck.get_component<Rigidbody>(); body && !body->is_kinematic)
            body->add_force_at_position(dir * impact_force, hit.point, ForceMode::impulse);
    }
    bloom_ = std::min(spread_max, bloom_ + spread_per_shot);
    float kick = p.aiming() ? 0.6f : 1.0f;
    p.add_recoil(recoil_pitch * kick, Random::range(-recoil_yaw, recoil_yaw) * kick);
    play(fire_sound);
    Feedback::shot(muzzle_of(p), aim);
    NpcAI::hear_noise(scene(), origin, noise_radius, p.game_object());
}

// The sphere at the end of the reach is tried only when the ray meets nothing, so a wall in the
// way stops the blow. Damage and range are this weapon's own, and true means that the target took
// the damage.
bool Weapon::strike(const Vec3& origin, const Vec3& dir, const DamageInfo& base) {
    GameObject* struck = nullptr;
    RaycastHit hit;
    if (Physics::raycast(origin, dir, range, hit, k_mask_player_shot)) {
        struck = hit.object;
    } else {
        Vec3 end = origin + dir.normalized() * range;
        // Of several hit zones in the sphere the one whose centre lies nearest to the end of the
        // reach is struck.
        float best = 1e9f;
        for (GameObject* o : Physics::overlap_sphere(end, k_melee_radius, layer_bit(k_layer_hitbox)))
            if (o->compare_tag("Flesh")) {
                float d = distance(collider_centre(*o), end);
                if (d < best) best = d, struck = o;
            }
    }
    play(fire_sound);
    if (!struck || !struck->compare_tag("Flesh")) return false;
    // The caller's copy names the attacker; what depends on the zone struck is filled in here.
    DamageInfo info = base;
    info.amount = damage * hit_zone_factor(*struck, head_multiplier);
    info.direction = dir.normalized();
    info.body_part = struck->ref();
    info.force = impact_force;
    DamageTarget target = find_damage_target(*struck);
    bool was_alive = target.alive();
    if (!target.take(info)) return false;
    const auto* zone = struck->get_component<HitZone>();
    Feedback::hit_confirmed(zone && zone->head, was_alive && !target.alive());
    return true;
}

// Checks the count but neither the kind nor the cadence, which are left to the caller.
bool Weapon::throw_grenade(const Vec3& origin, const Vec3& dir, const Vec3& carrier_velocity, ObjectRef thrower,
                           bool by_player) {
    if (carried <= 0) return false;
    GameObject& tmpl = projectile.checked();
    --carried;
    Vec3 d = dir.normalized();
    GameObject& g = scene().instantiate(tmpl, origin, Quat::look_rotation(d));
    g.set_active(true);
    if (auto* gr = g.get_component<Grenade>()) {
        gr->thrower = thrower;
        gr->by_player = by_player;
    }
    // With the defaults a level throw leaves at about 14.2 m/s, some 10 degrees above the view,
    // before the thrower's own velocity is added.
    if (auto* body = g.get_component<Rigidbody>()) {
        // A lob: along the view with a little lift, carrying the thrower's own motion.
        body->set_velocity(d * throw_speed + Vec3{0, 2.5f, 0} + carrier_velocity);
        body->set_angular_velocity(Random::inside_unit_sphere() * 8.0f);
    }
    play(fire_sound);
    return true;
}

// True means that a reload began, not that rounds were loaded. The component must be active
// because on_disable() is what clears the flag when the weapon is put away midway.
bool Weapon::reload() {
    if (kind != WeaponKind::gun || reloading || magazine >= magazine_size || carried <= 0) return false;
    if (!is_active_and_enabled()) return false;
    reloading = true;
    burst_left_ = 0;
    play(reload_sound);
    start_sequence(reload_routine());
    return true;
}

Sequence Weapon::reload_routine() {
    co_await wait_seconds(reload_time);
    // Counted after the wait, so a cancelled reload moves no rounds. With 7 of 30 in the magazine
    // and 12 carried, n is min(23, 12) = 12, leaving 19 and 0.
    int32_t n = std::min(magazine_size - magazine, carried);
    if (n > 0) {
        magazine += n;
        carried -= n;
    }
    reloading = false;
}

}  // namespace rb
