/*
 * Runs a grenade from its fuse to its blast. The fuse sequence started with the object ends in
 * explode(), which can also be called earlier; the exploded flag lets only the first call act.
 * Until then each physics step slows the body while it touches the level. The blast first gathers
 * victims, then hurts each once, and last makes its sound, effect and noise before destroying the
 * object.
 */
#include "kits/shooter/Grenade.h"

#include "kits/shooter/Feedback.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/sound/Sound.h"

namespace rb {

void Grenade::describe(ClassBuilder<Grenade>& c) {
    c.field("fuse", &Grenade::fuse);
    c.field("radius", &Grenade::radius);
    c.field("damage", &Grenade::damage);
    c.field("force", &Grenade::force);
    c.field("explosion_sound", &Grenade::explosion_sound);
    c.field("noise_radius", &Grenade::noise_radius);
    c.field("ground_friction", &Grenade::ground_friction);
    c.field("thrower", &Grenade::thrower);
    c.field("by_player", &Grenade::by_player);
    c.runtime_field("exploded", &Grenade::exploded);
    c.op("Explode", &Grenade::Explode);
}

void Grenade::start() { start_sequence(fuse_routine()); }

// A short ray down from the collider's centre, 3 cm longer than its radius, tells whether the
// grenade rests on the level. Only then are spin and horizontal speed scaled down; vertical speed
// is left alone, so falls and bounces keep their height.
void Grenade::fixed_update() {
    auto* body = get_component<Rigidbody>();
    if (!body || body->is_kinematic || exploded) return;
    const Vec3 pos = collider_centre(game_object());
    const float r = game_object().collider ? game_object().collider->radius * transform().lossy_scale().x : 0.06f;
    RaycastHit hit;
    if (!Physics::raycast(pos, {0, -1, 0}, r + 0.03f, hit, k_mask_level)) return;
    // Friction 2.5 with a 0.02 s step keeps 0.95 of the speed; the clamp stops a large product
    // from reversing it.
    float keep = std::max(0.0f, 1 - ground_friction * Time::fixed_delta_time());
    Vec3 v = body->velocity();
    body->set_velocity({v.x * keep, v.y, v.z * keep});
    body->set_angular_velocity(body->angular_velocity() * keep);
}

Sequence Grenade::fuse_routine() {
    co_await wait_seconds(fuse);
    explode();
}

// Linear falloff: with damage 160 and radius 7, 3.5 m away gives 80. A zero or negative radius
// gives 0 before the division.
float Grenade::damage_at(float d) const {
    if (!(radius > 0) || d >= radius) return 0;
    return damage * (1 - std::max(d, 0.0f) / radius);
}

int Grenade::explode() {
    if (exploded) return 0;
    exploded = true;
    const Vec3 centre = transform().position() + Vec3{0, 0.1f, 0};

    // Each victim once, by its closest exposed hit zone (or the player's body).
    struct Victim {
        DamageTarget target;
        GameObject* part;
        float distance;
    };
    std::vector<Victim> victims;
    for (GameObject* o : Physics::overlap_sphere(centre, radius)) {
        if (o == &game_object()) continue;
        // Loose bodies are pushed before the cover test, so walls do not shield them from the
        // impulse.
        if (auto* body = o->get_component<Rigidbody>(); body && !body->is_kinematic) {
            Vec3 d = collider_centre(*o) - centre;
            float l = d.length();
            float share = std::max(0.0f, 1 - l / radius);
            body->add_force((l > 1e-4f ? d / l : Vec3{0, 1, 0}) * (force * share), ForceMode::impulse);
        }
        DamageTarget t = find_damage_target(*o);
        if (!t || !t.alive()) continue;
        if (t.character && !o->compare_tag("Flesh")) continue;
        Vec3 point = t.player && !t.character ? t.player->body_centre() : collider_centre(*o);
        float d = distance(centre, point);
        // Cover shields: a wall between the blast and this part stops the damage.
        RaycastHit hit;
        // A wall hit within the last 5 cm before the point does not count as cover.
        if (d > 1e-3f && Physics::raycast(centre, point - centre, d, hit, k_mask_level) && hit.distance < d - 0.05f)
            continue;
        auto same = std::find_if(victims.begin(), victims.end(), [&](const Victim& v) {
            return v.target.object() == t.object();
        });
        if (same == victims.end())
            victims.push_back({t, o, d});
        else if (d < same->distance)
            *same = {t, o, d};
    }
    int hurt = 0;
    for (const Victim& v : victims) {
        float amount = damage_at(v.distance);
        // A collider can overlap the sphere while its measured point lies beyond the radius; such
        // victims get nothing.
        if (amount <= 0) continue;
        DamageInfo info;
        info.amount = amount;
        Vec3 away = collider_centre(*v.part) - centre;
        info.direction = away.length_sq() > 1e-8f ? away.normalized() : Vec3{0, 1, 0};
        info.attacker_position = centre;
        info.attacker = thrower;
        info.by_player = by_player;
        info.explosion = true;
        info.body_part = v.part->ref();
        info.force = force * (1 - v.distance / radius);
        if (v.target.take(info)) ++hurt;
    }
    if (!explosion_sound.empty()) Sound::play_at(explosion_sound, centre);
    Feedback::explosion(centre, radius);
    GameObject* source = thrower.get();
    // Without a thrower the grenade itself is the source, which hear_noise counts as the allies'
    // side, so enemies hear it.
    NpcAI::hear_noise(scene(), centre, noise_radius, source ? *source : game_object());
    scene().destroy(game_object());
    return hurt;
}

}  // namespace rb
