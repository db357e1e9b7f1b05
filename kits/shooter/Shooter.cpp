/*
 * Turns a struck collider into someone who takes the damage, and works out the directions and
 * centres used for aiming. The parent climb fills in a DamageTarget, whose methods forward to the
 * character or, failing that, the player. The hit-zone factor is looked up separately, and the
 * damage record is passed on unscaled. The hook lists are static, so registrations last until they
 * are cleared.
 */
#include "kits/shooter/Shooter.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"

namespace rb {

void ShooterHooks::clear() {
    inventory_start.clear();
    player_dying.clear();
    player_death_report.clear();
    player_restart.clear();
    character_start.clear();
    character_killed.clear();
    ragdoll_death.clear();
    ammo_refreshed.clear();
    health_shown.clear();
}

bool DamageTarget::alive() const {
    if (character) return character->alive();
    if (player) return !player->dead;
    return false;
}

GameObject* DamageTarget::object() const {
    if (character) return &character->game_object();
    if (player) return &player->game_object();
    return nullptr;
}

bool DamageTarget::take(const DamageInfo& info) const {
    if (character) return character->apply_damage(info);
    if (player) return player->apply_damage(info);
    return false;
}

DamageTarget find_damage_target(GameObject& struck) {
    for (GameObject* o = &struck; o; o = o->parent()) {
        DamageTarget t;
        t.character = o->get_component<CharacterDamage>();
        if (!t.character) t.player = o->get_component<FpsPlayer>();
        if (t) return t;
    }
    return {};
}

// Reads only the struck object itself, not its parents; without a zone the damage stays unscaled.
float hit_zone_factor(const GameObject& struck, float head_multiplier) {
    const auto* zone = struck.get_component<HitZone>();
    if (!zone) return 1;
    return zone->head ? head_multiplier : zone->multiplier;
}

bool raycast_past(const GameObject& self, const Vec3& origin, const Vec3& direction, float max_distance,
                  RaycastHit& hit, uint32_t layer_mask) {
    return Physics::raycast(origin, direction, max_distance, hit, layer_mask, false, &self);
}

Vec3 collider_centre(const GameObject& obj) {
    if (obj.collider) return obj.transform().transform_point(obj.collider->center);
    return obj.transform().position();
}

Vec3 body_centre(const GameObject& obj) {
    // The box starts inside out, so the first collider's bounds replace both corners.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    auto visit = [&](auto& self, const GameObject& o) -> void {
        // An inactive object ends the walk here, leaving out its whole subtree.
        if (!o.active_in_hierarchy()) return;
        Vec3 a, b;
        if (o.collider && Physics::collider_bounds(o, a, b)) {
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
            any = true;
        }
        for (const GameObject* c : o.children()) self(self, *c);
    };
    visit(visit, obj);
    return any ? (lo + hi) * 0.5f : obj.transform().position();
}

Vec3 spread_direction(const Vec3& dir, float degrees) {
    Vec3 d = dir.normalized();
    // The negated test also turns away NaN; the length test catches a zero direction, which has no
    // plane to spread in.
    if (!(degrees > 0) || d.length_sq() < 0.5f) return d;
    // A helper nearly parallel to d would make the cross product vanish, so steep directions
    // switch to the X axis.
    Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 u = cross(helper, d).normalized();
    Vec3 v = cross(d, u);
    // Even over the disc: the radius goes with the square root of a uniform number.
    float r = std::tan(std::min(degrees, 89.0f) * k_deg2rad) * std::sqrt(Random::value());
    float a = Random::range(0.0f, 2 * k_pi);
    return (d + u * (r * std::cos(a)) + v * (r * std::sin(a))).normalized();
}

float yaw_of(const Vec3& dir) { return std::atan2(dir.x, dir.z) * k_rad2deg; }

float delta_angle(float a, float b) {
    // fmod keeps the sign, leaving d between -360 and 360, so one turn is enough to correct it:
    // from 350 to 10 gives -340, then 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

}  // namespace rb
