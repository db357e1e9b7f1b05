#include "kits/shooter/CharacterDamage.h"

#include <algorithm>

#include "kits/shooter/Feedback.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/sound/Sound.h"

namespace rb {

void HitZone::describe(ClassBuilder<HitZone>& c) {
    c.field("head", &HitZone::head);
    c.field("multiplier", &HitZone::multiplier);
}

namespace {

// What remains after death is scenery: nothing aims at it, shoots it or walks into it.
void retire_hit_zones(GameObject& o) {
    if (o.compare_tag("Flesh")) o.set_tag("Untagged");
    if (o.collider && o.collider->layer == k_layer_hitbox) {
        o.collider->layer = k_layer_debris;
        o.note_change();
    }
    for (GameObject* c : o.children()) retire_hit_zones(*c);
}

}  // namespace

void CharacterDamage::start() {
    ShooterHooks::run(ShooterHooks::character_start, this, "character start-up", *this);
}

int CharacterDamage::ragdoll_body_count() const {
    int n = 0;
    for (const ObjectRef& r : ragdoll_bodies)
        if (GameObject* b = r.get(); b && b->collider && b->get_component<Rigidbody>()) ++n;
    return n;
}

void CharacterDamage::Damage(float amount) {
    DamageInfo info;
    info.amount = amount;
    info.attacker_position = transform().position();
    apply_damage(info);
}

bool CharacterDamage::apply_damage(const DamageInfo& info) {
    if (dead || hit_points <= 0 || !(info.amount > 0)) return false;
    last_hit_ = info;
    hit_points -= info.amount;
    if (auto* ai = get_component<NpcAI>(); ai && ai->is_active_and_enabled()) ai->on_hit(info);
    if (hit_points > 0) return true;

    dead = true;
    if (info.by_player)
        if (GameObject* a = info.attacker.get())
            if (auto* p = a->get_component<FpsPlayer>()) p->count_kill();
    {
        // The kill feed: who fell, to whom, and whether to the head.
        const GameObject* killer = info.attacker.get();
        const auto* zone = info.body_part.get() ? info.body_part.get()->get_component<HitZone>() : nullptr;
        Feedback::kill(info.by_player ? std::string_view("You") : killer ? std::string_view(killer->name()) : "",
                       game_object().name(), zone && zone->head);
    }
    ShooterHooks::run(ShooterHooks::character_killed, this, "character death", *this, info);
    die(info);
    return true;
}

void CharacterDamage::die(const DamageInfo& info) {
    // A dead character neither thinks nor shoots, even for the rest of this frame.
    if (auto* ai = get_component<NpcAI>()) ai->set_enabled(false);
    if (ragdoll_body_count() < 2) {
        if (!death_sound.empty()) Sound::play_at(death_sound, transform().position() + Vec3{0, 1.5f, 0});
        scene().destroy(game_object());
        return;
    }
    fall_as_ragdoll(info);
}

void CharacterDamage::fall_as_ragdoll(const DamageInfo& info) {
    if (ragdoll) return;
    ragdoll = true;
    retire_hit_zones(game_object());
    Rigidbody* struck = nullptr;
    for (const ObjectRef& r : ragdoll_bodies) {
        GameObject* b = r.get();
        if (!b) continue;
        auto* body = b->get_component<Rigidbody>();
        if (!body) continue;
        body->is_kinematic = false;
        body->use_gravity = true;
        body->wake_up();
        if (info.body_part == r) struck = body;
    }
    // The hit knocks the body over. Our bodies have no joints, so a push through their
    // centres would slide a standing stack of them along the floor: the push lands high on
    // each part instead, as a change of speed so that light and heavy parts both topple,
    // and more of it where the shot struck. Without a direction the character falls back.
    Vec3 dir = info.direction.length_sq() > 1e-8f ? info.direction.normalized() : -transform().forward();
    for (const ObjectRef& r : ragdoll_bodies)
        if (GameObject* b = r.get())
            if (auto* body = b->get_component<Rigidbody>()) {
                Vec3 top = collider_centre(*b) + Vec3{0, 0.5f * b->transform().lossy_scale().y, 0};
                float push = 1.0f + std::max(info.force, 0.0f) * (body == struck ? 0.1f : 0.03f);
                body->add_force_at_position(dir * push, top, ForceMode::velocity_change);
            }
    ShooterHooks::run(ShooterHooks::ragdoll_death, this, "ragdoll death", *this);
    if (!death_sound.empty()) Sound::play_at(death_sound, transform().position() + Vec3{0, 1.5f, 0});
    start_sequence(settle_routine());
}

Sequence CharacterDamage::settle_routine() {
    // Bodies that pile up can keep one another rocking, and a round head rolls a long way
    // on a smooth floor: the time limit ends that, so what is frozen is never far from rest.
    const double died = Time::time();
    const double until = died + settle_time;
    // (fixed_update freezes them sooner, once they are still.)
    do {
        co_await wait_seconds(0.5);
    } while (!settled && (settle_time <= 0 || Time::time() < until) && !remains_asleep());
    if (!settled) freeze_remains();
    if (remains_time <= 0) co_return;
    const double left = died + remains_time - Time::time();
    if (left > 0) co_await wait_seconds(left);
    // Frozen, the remains hang from the character's root: lowering it takes them all down.
    sinking = true;
    const Vec3 from = transform().position();
    const double start = Time::time();
    for (;;) {
        const float t = std::min(1.0f, static_cast<float>((Time::time() - start) / k_remains_sink_time));
        transform().set_position(from - Vec3{0, k_remains_sink_depth * t, 0});
        if (t >= 1) break;
        co_await next_frame();
    }
    if (on_remains_gone) {
        on_remains_gone(*this);
        co_return;
    }
    scene().destroy(game_object());
}

bool CharacterDamage::remains_asleep() const {
    for (const ObjectRef& r : ragdoll_bodies)
        if (GameObject* b = r.get())
            if (auto* body = b->get_component<Rigidbody>(); body && !body->is_kinematic && !body->sleeping())
                return false;
    return true;
}

void CharacterDamage::fixed_update() {
    // At rest once every body has stayed below physics' sleeping speeds for
    // k_remains_rest_time: physics itself waits two seconds of that before it lets a body
    // sleep, and would solve the pile's contacts and joints all the while. Counted in
    // physics steps, so that remains freeze at the same step of their fall however the
    // frames fall between the steps.
    if (!ragdoll || settled) return;
    still_steps_ = remains_still() ? still_steps_ + 1 : 0;
    if (static_cast<double>(still_steps_) * Time::fixed_delta_time() >= k_remains_rest_time) freeze_remains();
}

bool CharacterDamage::remains_still() const {
    for (const ObjectRef& r : ragdoll_bodies)
        if (GameObject* b = r.get())
            if (auto* body = b->get_component<Rigidbody>(); body && !body->is_kinematic)
                if (body->velocity().length_sq() > k_rest_speed * k_rest_speed ||
                    body->angular_velocity().length_sq() > k_rest_spin * k_rest_spin)
                    return false;
    return true;
}

void CharacterDamage::freeze_remains() {
    settled = true;
    for (const ObjectRef& r : ragdoll_bodies)
        if (GameObject* b = r.get()) {
            if (auto* body = b->get_component<Rigidbody>()) body->is_kinematic = true;
            // A pile of frozen dead would still be solid to every body falling onto it, and
            // each of them a contact to solve for as long as the level lasts.
            b->collider.reset();
            b->note_change();
        }
}

}  // namespace rb
