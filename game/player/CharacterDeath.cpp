/*
 * Adds the game's own effects to the death of a kit character. character_started stores two
 * children of the character, and the later moments use them without another search, so it has to
 * run first. character_killed reports the death and raises the event for a kill, then goes on to
 * the kill camera only if its conditions hold.
 */
#include "game/player/CharacterDeath.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/level/LevelHandler.h"
#include "kits/shooter/BulletTime.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"

namespace game {

namespace {

// Whoever dealt a player's hit: the attacker's player component, else the scene's player.
rb::FpsPlayer* player_of(const rb::DamageInfo& hit, const rb::Scene& scene) {
    if (rb::GameObject* a = hit.attacker.get())
        if (auto* p = a->get_component<rb::FpsPlayer>()) return p;
    // May be null when the scene has no player; character_killed then starts bullet time directly.
    return scene.find_component<rb::FpsPlayer>();
}

}  // namespace

void CharacterDeath::character_started(const rb::CharacterDamage& body) {
    prismfor = &body.game_object().child(0);
    enemycam = &body.game_object().child(1);
}

void CharacterDeath::character_killed(const rb::CharacterDamage& body, const rb::DamageInfo& hit) {
    // Has to come before pack_counter is read below, since the count tested there must include
    // this kill.
    if (reports_to_level) LevelHandler::report_death(body.game_object());
    onDie.raise();

    const LevelHandler& level = LevelHandler::_instance.checked();
    if (level.pack_counter != k_kill_camera_count) return;
    // A chance of 0.25 passes for draws from 0 to 0.25, and a chance of 1 passes for every draw.
    if (!(body.slow_motion_chance >= rb::Random::value())) return;
    if (!hit.by_player) return;

    enemycam->set_active(true);
    start_sequence(offenemycam());
    // The kit reads a length of 0 as "until stopped": a character without a slow-motion
    // time gets the camera without slowing the game for good.
    if (body.slow_motion_time > 0) {
        if (rb::FpsPlayer* p = player_of(hit, scene()))
            p->start_bullet_time(body.slow_motion_time);
        else
            rb::BulletTime::start(body.slow_motion_time);
    }
}

void CharacterDeath::ragdoll_fell(const rb::CharacterDamage& body) {
    if (!body.death_sound.empty()) prismfor->set_active(false);
}

rb::Sequence CharacterDeath::offenemycam() {
    // Counted in game time, so slow motion makes the shot last longer than a second in real time.
    co_await rb::wait_seconds(k_kill_camera_seconds);
    enemycam->set_active(false);
}

void CharacterDeath::describe(rb::ClassBuilder<CharacterDeath>& c) {
    c.field("onDie", &CharacterDeath::onDie)
        .field("reports_to_level", &CharacterDeath::reports_to_level)
        .field("prismfor", &CharacterDeath::prismfor)
        .field("enemycam", &CharacterDeath::enemycam);
    c.op("offenemycam", &CharacterDeath::offenemycam);
}

}  // namespace game
