/*
 * Runs a level from placing the player to the result screen. Deaths arrive by two roads:
 * report_death for enclosed characters and the kit's character_killed hook for tagged wave
 * soldiers. Both lead to enemy_killed, which pays, counts and decides what follows: the next group
 * or the objective step in a story level, a new wave from pool_ in survival. Soldiers come back to
 * the pool through remains_gone, which finds the controller by the _instance that start sets.
 */
#include "game/level/LevelHandler.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/Keys.h"
#include "game/level/Survival_LevelHandler.h"
#include "game/level/UI_Custom.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/SoldierRig.h"

namespace game {

namespace {

constexpr int32_t k_coins_per_kill = 10;
constexpr int32_t k_pack_size = 5;
constexpr int32_t k_wave_size = 5;
constexpr double k_result_delay = 1.0;

}  // namespace

void LevelHandler::awake() {
    rb::Transform& spawn = *PlayerSpawnPosition;
    Player->transform().set_position(spawn.position());
    Player->transform().set_rotation(spawn.rotation());
}

void LevelHandler::start() {
    _instance = this;
    // What the level's later groups wear and carry is read now, behind the loading screen,
    // not in the middle of the fight that switches them on.
    rb::SoldierRig::preload_models_under(game_object());
    if (survival) {
        check_spawn_points();  // before the pool is made: a short list makes nothing
        if (!zombie.get()) throw rb::ContentError("LevelHandler.zombie is not set");
        // Twice the pool plus 16 leaves room for soldiers made later: 25 gives 66. A negative
        // pool_size counts as 0 here, and the loop below then makes none.
        pool_.reserve(static_cast<size_t>(std::max(pool_size, 0)) * 2 + 16);
        for (int32_t k = 0; k < pool_size; ++k) make_pooled();
        ActiveEnemies();
    } else {
        rb::SoldierRig::prebuild_under(game_object());
    }
}

LevelHandler::Pooled& LevelHandler::make_pooled() {
    // Made switched off, so that nothing in it wakes before a wave sends it in, with its
    // drawn body built now rather than as it first starts.
    rb::GameObject& tmpl = *zombie;
    // The template's own switch is remembered and put back, since ActiveEnemies reads it to decide
    // whether a wave's copies go live.
    const bool on = tmpl.active_self();
    tmpl.set_active(false);
    rb::GameObject& copy = scene().instantiate(tmpl, tmpl.transform().position(), tmpl.transform().rotation());
    tmpl.set_active(on);
    rb::SoldierRig::prebuild_under(copy);
    Pooled p;
    p.soldier = copy.ref();
    // Taken after prebuild_under, so the state kept is that of a copy with its body built. If take
    // fails, made becomes null and wave_soldier's search passes over this entry.
    p.made = std::make_unique<rb::ObjectSnapshot>();
    if (!p.made->take(copy)) p.made.reset();
    pool_.push_back(std::move(p));
    // The reference holds only until another push_back, which may move the entries, so callers
    // must use it at once.
    return pool_.back();
}

size_t LevelHandler::pooled_free() const {
    size_t n = 0;
    for (const Pooled& p : pool_) n += p.free && p.soldier.get() ? 1 : 0;
    return n;
}

rb::GameObject& LevelHandler::wave_soldier() {
    // The first free soldier that can be put back as it was made; else a new one.
    for (Pooled& p : pool_) {
        rb::GameObject* s = p.soldier.get();
        // restore stands last because it changes the soldier: it may run only on one that is free,
        // still exists and has a kept state. If it fails, the search moves on and the entry stays
        // marked free.
        if (!p.free || !s || !p.made || !p.made->restore(*s)) continue;
        p.free = false;
        return *s;
    }
    Pooled& fresh = make_pooled();
    fresh.free = false;
    return *fresh.soldier.get();
}

// The callback ActiveEnemies puts on each wave soldier. A pooled soldier is switched off and
// marked free, not destroyed, so that wave_soldier can restore it; one found in no running
// controller's pool is destroyed.
void LevelHandler::remains_gone(rb::CharacterDamage& body) {
    rb::GameObject& s = body.game_object();
    if (LevelHandler* l = _instance.get())
        for (Pooled& p : l->pool_)
            if (p.soldier.get() == &s) {
                s.set_active(false);
                p.free = true;
                return;
            }
    s.scene().destroy(s);
}

void LevelHandler::update() {
    eneTxt->text = std::to_string(totalEnemies);
    killedTxt->text = std::to_string(totalkilled);
}

void LevelHandler::check_spawn_points() const {
    // This minimum also keeps Enemies[0] valid and the modulo in ActiveEnemies away from zero.
    if (Enemies.size() < static_cast<size_t>(k_wave_size))
        throw rb::ContentError("LevelHandler.Enemies has " + std::to_string(Enemies.size()) +
                               " spawn points, a wave needs " + std::to_string(k_wave_size));
}

void LevelHandler::ActiveEnemies() {
    // Checked up front so that a short list makes no partial wave.
    check_spawn_points();
    const rb::GameObject& tmpl = *zombie;
    const rb::Quat facing = Enemies[0]->rotation();
    // With 8 points, wave 1 starts at 5 and uses points 5, 6, 7, 0 and 1.
    const size_t first = static_cast<size_t>(wave) * static_cast<size_t>(k_wave_size);
    // With wave_growth 0.1, wave 3 gives 1.3, and wave 30 would give 4 but is held at 3. The lower
    // bound keeps a negative growth from weakening the soldiers.
    const float strength = std::clamp(1 + wave_growth * static_cast<float>(wave), 1.0f, k_max_wave_strength);
    for (int32_t k = 0; k < k_wave_size; ++k) {
        const rb::TransformRef& at = Enemies[(first + static_cast<size_t>(k)) % Enemies.size()];
        rb::GameObject& copy = wave_soldier();
        copy.transform().set_position(at->position());
        copy.transform().set_rotation(facing);
        if (auto* body = copy.get_component<rb::CharacterDamage>()) {
            body->remains_time = remains_time;
            body->on_remains_gone = &LevelHandler::remains_gone;
        }
        // Multiplying works only because a reused soldier has been restored first; otherwise the
        // factors would pile up from wave to wave.
        if (auto* ai = copy.get_component<rb::NpcAI>()) ai->damage *= strength;
        // Done last, so that the soldier wakes in its place with its damage and callback already
        // set.
        copy.set_active(tmpl.active_self());
    }
    ++wave;
}

void LevelHandler::enemy_killed() {
    ++pack_counter;
    char line[40];
    std::snprintf(line, sizeof line, "PACK COUNTER: %d", static_cast<int>(pack_counter));
    rb::log_info(line);
    rb::log_info("In enemy killed function");
    --totalEnemies;
    ++totalkilled;
    add_coins(k_coins_per_kill);
    rb::Prefs::Save();

    if (!survival) {
        const auto packs = static_cast<int64_t>(EnemiesPack.size());
        // With three groups and totalEnemies 15, kill 5 leaves 10, so i becomes 1 and
        // EnemiesPack[1] goes live; kill 10 does the same for entry 2; kill 15 leaves 0 and goes
        // on to objective_step.
        if (i >= packs || pack_counter != k_pack_size) return;
        if (totalEnemies > 0) {
            pack_counter = 0;
            ++i;
            if (i >= 0 && i < packs) EnemiesPack[static_cast<size_t>(i)]->set_active(true);
            return;
        }
        objective_step();
    } else {
        if (totalEnemies <= 0) {
            ActiveEnemies();
            totalEnemies = k_wave_size;
        }
    }
}

void LevelHandler::objective_step() {
    // A missing Selected_Level reads as 0 here, so it fits only a level numbered 0.
    if (!objective || rb::Prefs::GetInt(keys::Selected_Level, 0) != level) {
        start_sequence(delayLevelComplete());
        return;
    }
    objective_message.raise();
    objective->child(0).set_active(true);
    rb::Prefs::SetInt(keys::rank, rank);
}

void LevelHandler::report_death(const rb::GameObject& who) {
    const bool by_tag = who.compare_tag(k_survival_tag);
    // The walk starts at the parent, so a controller on the character itself is not asked, and it
    // ends at the first one found. On an object with both kinds, the survival controller is taken.
    for (rb::GameObject* o = who.parent(); o; o = o->parent()) {
        if (auto* s = o->get_component<Survival_LevelHandler>()) {
            s->enemy_killed();
            return;
        }
        if (auto* l = o->get_component<LevelHandler>()) {
            if (!by_tag) l->enemy_killed();
            return;
        }
    }
}

void LevelHandler::install_survival_reports() {
    // character_killed is a list, so a second hook would count and pay each tagged death twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    rb::ShooterHooks::character_killed.push_back([](rb::CharacterDamage& who, const rb::DamageInfo&) {
        if (who.game_object().compare_tag(k_survival_tag)) _instance->enemy_killed();
    });
}

void LevelHandler::player_Dead() {
    rb::log_info("Wafaat pa gaya Player :P");
    start_sequence(delayLevelFailed());
}

rb::Sequence LevelHandler::delayLevelComplete() {
    co_await rb::wait_seconds(k_result_delay);
    UI_Custom::_instance->show_levelComplete();
}

rb::Sequence LevelHandler::delayLevelFailed() {
    co_await rb::wait_seconds(k_result_delay);
    UI_Custom::_instance->show_levelFailed();
}

void LevelHandler::describe(rb::ClassBuilder<LevelHandler>& c) {
    c.field("PlayerSpawnPosition", &LevelHandler::PlayerSpawnPosition)
        .field("Player", &LevelHandler::Player)
        .field("eneTxt", &LevelHandler::eneTxt)
        .field("killedTxt", &LevelHandler::killedTxt)
        .field("totalEnemies", &LevelHandler::totalEnemies)
        .runtime_field("totalkilled", &LevelHandler::totalkilled)
        .field("Enemies", &LevelHandler::Enemies)
        .field("zombie", &LevelHandler::zombie)
        .field("EnemiesPack", &LevelHandler::EnemiesPack)
        .runtime_field("pack_counter", &LevelHandler::pack_counter)
        .runtime_field("i", &LevelHandler::i)
        .field("survival", &LevelHandler::survival)
        .field("level", &LevelHandler::level)
        .field("objective", &LevelHandler::objective)
        .field("objective_message", &LevelHandler::objective_message)
        .field("rank", &LevelHandler::rank)
        .field("remains_time", &LevelHandler::remains_time)
        .field("wave_growth", &LevelHandler::wave_growth)
        .runtime_field("wave", &LevelHandler::wave)
        .field("pool_size", &LevelHandler::pool_size);
    c.op("enemy_killed", &LevelHandler::enemy_killed)
        .op("player_Dead", &LevelHandler::player_Dead)
        .op("ActiveEnemies", &LevelHandler::ActiveEnemies)
        .op("delayLevelComplete", &LevelHandler::delayLevelComplete)
        .op("delayLevelFailed", &LevelHandler::delayLevelFailed);
}

}  // namespace game
