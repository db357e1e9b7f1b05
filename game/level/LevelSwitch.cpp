/*
 * Chooses by Main_Menu::survivalMode which content goes live: 0 takes the story path, 1 the arena
 * path, and another value leaves the scene as it is. builds_include answers by the same mode and
 * the same stored level, so what gets built and what awake switches on must be kept in step.
 */
#include "game/level/LevelSwitch.h"

#include "engine/core/ContentError.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/frontend/Main_Menu.h"
#include "game/level/UI_Custom.h"

namespace game {

void LevelSwitch::awake() {
    auto* hud = game_object().get_component<UI_Custom>();
    if (!hud) throw rb::ContentError("LevelSwitch needs the UI_Custom on its own object");
    if (Main_Menu::survivalMode == 0)
        switch_story_level(*hud);
    else if (Main_Menu::survivalMode == 1)
        switch_survival_arena(*hud);
}

bool LevelSwitch::builds_include(const std::string& scene, const std::string& level_file) {
    if (!is_map_scene(scene)) return true;
    if (Main_Menu::survivalMode == 1) return level_file == "Survival";
    if (Main_Menu::survivalMode != 0) return true;
    // The default of 1 must match the one in switch_story_level, or a store without the key would
    // build one level and switch on another.
    return level_file == game::level_file(rb::Prefs::GetInt(keys::Selected_Level, 1));
}

void LevelSwitch::switch_story_level(UI_Custom& hud) {
    const int32_t selected = rb::Prefs::GetInt(keys::Selected_Level, 1);
    for (const rb::ObjectRef& root : hud.levels) root->set_active(false);
    if (selected >= 0 && static_cast<size_t>(selected) < hud.levels.size())
        hud.levels[static_cast<size_t>(selected)]->set_active(true);
    hud.SurvivalLevel->set_active(false);
}

void LevelSwitch::switch_survival_arena(UI_Custom& hud) {
    hud.SurvivalLevel->set_active(true);
    hud.env1->set_active(true);
    // front and back need at least one entry; with exactly one, the sky has the same colour at top
    // and bottom.
    if (hud.mat.empty()) throw rb::ContentError("UI_Custom.mat names no sky colour");
    scene().render.sky_top = hud.mat.front();
    scene().render.sky_bottom = hud.mat.back();
    hud.light1->set_active(false);
    hud.bgsound->set_active(false);
    hud.light2->set_active(true);
}

}  // namespace game
