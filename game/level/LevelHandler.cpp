#include "game/level/LevelHandler.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/Keys.h"
#include "game/frontend/Main_Menu.h"
#include "game/level/UI_Custom.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Shooter.h"

namespace game {

namespace {

constexpr int32_t k_coins_per_kill = 10;
constexpr int32_t k_pack_size = 5;
constexpr int32_t k_wave_size = 5;
constexpr double k_result_delay = 1.0;

// The objective step of each story level: the HUD message, the scene object whose first
// child holds the next part of the mission, and the rank earned. Levels 9 and 16 have no
// row: they end with the level-complete screen instead.
struct ObjectiveRow {
    int32_t level;
    void (UI_Custom::*message)();
    const char* object;
    int32_t rank;
};

constexpr ObjectiveRow k_objectives[] = {
    {1, &UI_Custom::Objective1Text, "Objective1", 10},
    {2, &UI_Custom::Objective2Text, "Objective2", 10},
    {3, &UI_Custom::Objective3Text, "Objective3", 10},
    {4, &UI_Custom::Objective4Text, "Objective4", 9},
    {5, &UI_Custom::Objective5Text, "Objective5", 9},
    {6, &UI_Custom::Objective6Text, "Objective6", 8},
    {7, &UI_Custom::Objective7Text, "Objective7", 8},
    {8, &UI_Custom::Objective8Text, "Objective8", 7},
    {10, &UI_Custom::Objective10Text, "Objective10", 6},
    {11, &UI_Custom::Objective11Text, "Objective11", 6},
    {12, &UI_Custom::Objective12Text, "Objective12", 5},
    {13, &UI_Custom::Objective13Text, "Objective13", 5},
    {14, &UI_Custom::Objective14Text, "Objective14", 4},
    {15, &UI_Custom::Objective15Text, "Objective15", 4},
    {17, &UI_Custom::Objective17Text, "Objective17", 3},
    {18, &UI_Custom::Objective18Text, "Objective18", 2},
    {19, &UI_Custom::Objective19Text, "Objective19", 2},
    {20, &UI_Custom::Objective20Text, "Objective20", 1},
    {21, &UI_Custom::Objective21Text, "Objective21", 1},
};

const ObjectiveRow* objective_of(int32_t level) {
    for (const ObjectiveRow& r : k_objectives)
        if (r.level == level) return &r;
    return nullptr;
}

}  // namespace

void LevelHandler::awake() {
    rb::Transform& spawn = *PlayerSpawnPosition;
    Player->transform().set_position(spawn.position());
    Player->transform().set_rotation(spawn.rotation());
}

void LevelHandler::start() {
    _instance = this;
    if (Main_Menu::survivalMode == 1) ActiveEnemies();
}

void LevelHandler::update() {
    eneTxt->text = std::to_string(totalEnemies);
    killedTxt->text = std::to_string(totalkilled);
}

void LevelHandler::ActiveEnemies() {
    // Checked up front so that a short list makes no partial wave.
    if (Enemies.size() < static_cast<size_t>(k_wave_size))
        throw rb::ContentError("LevelHandler.Enemies has " + std::to_string(Enemies.size()) +
                               " spawn points, a wave needs " + std::to_string(k_wave_size));
    const rb::GameObject& tmpl = *zombie;
    const rb::Quat facing = Enemies[0]->rotation();
    for (int32_t k = 0; k < k_wave_size; ++k) {
        scene().instantiate(tmpl, Enemies[static_cast<size_t>(k)]->position(), facing);
    }
}

void LevelHandler::enemy_killed() {
    ++pack_counter;
    rb::log_info("PACK COUNTER: " + std::to_string(pack_counter));
    rb::log_info("In enemy killed function");
    --totalEnemies;
    ++totalkilled;
    add_coins(k_coins_per_kill);
    rb::Prefs::Save();

    if (Main_Menu::survivalMode == 0) {
        const auto packs = static_cast<int64_t>(EnemiesPack.size());
        if (i >= packs || pack_counter != k_pack_size) return;
        if (totalEnemies > 0) {
            pack_counter = 0;
            ++i;
            if (i >= 0 && i < packs) EnemiesPack[static_cast<size_t>(i)]->set_active(true);
            return;
        }
        objective_step();
    } else if (Main_Menu::survivalMode == 1) {
        if (totalEnemies <= 0) {
            ActiveEnemies();
            totalEnemies = k_wave_size;
        }
    }
}

void LevelHandler::objective_step() {
    const ObjectiveRow* row = objective_of(rb::Prefs::GetInt(keys::Selected_Level, 0));
    if (!row) {
        start_sequence(delayLevelComplete());
        return;
    }
    (UI_Custom::_instance.checked().*row->message)();
    scene().require(row->object).child(0).set_active(true);
    rb::Prefs::SetInt(keys::rank, row->rank);
}

void LevelHandler::install_survival_reports() {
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
        .runtime_field("i", &LevelHandler::i);
    c.op("enemy_killed", &LevelHandler::enemy_killed)
        .op("player_Dead", &LevelHandler::player_Dead)
        .op("ActiveEnemies", &LevelHandler::ActiveEnemies)
        .op("delayLevelComplete", &LevelHandler::delayLevelComplete)
        .op("delayLevelFailed", &LevelHandler::delayLevelFailed);
}

}  // namespace game
