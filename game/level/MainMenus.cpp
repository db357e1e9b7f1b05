#include "game/level/MainMenus.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/level/UI_Custom.h"
#include "kits/touch/MenuNav.h"
#include "kits/touch/TouchInput.h"

namespace game {

namespace {

bool up(const rb::ObjectRef& o) { return o && o->active_in_hierarchy(); }

}  // namespace

void MainMenus::update() {
    // P (the rig's Pause) is a second back key here, and so is the pad's B while a panel has
    // the menus' keys.
    if (!rb::TouchInput::get_key_down("Escape") && !rb::TouchInput::get_button_down("Pause") && !rb::MenuNav::back_down())
        return;
    if (UI_Custom* hud = UI_Custom::_instance.get()) {
        // A result screen has its own buttons: pausing over it would leave the next level
        // frozen and hand the pointer back to the gun.
        if (up(hud->LevelComplete) || up(hud->LevelFailed)) return;
        // The HUD's own pause and settings dialogs close as their buttons do.
        if (!GameIsPaused && up(hud->PauseDailoug)) {
            hud->resume();
            return;
        }
        if (!GameIsPaused && up(hud->gameplaySetting)) {
            hud->ok_setting2();
            return;
        }
    }
    if (GameIsPaused)
        Resume();
    else
        Pause();
}

void MainMenus::Pause() {
    pauseMenuUI->set_active(true);
    rb::Time::set_time_scale(0);
    GameIsPaused = true;
    GP_Buttons->set_active(false);
    hudconvas->set_active(false);
    UIconvas->set_active(false);
}

void MainMenus::Resume() {
    pauseMenuUI->set_active(false);
    rb::Time::set_time_scale(1);
    GameIsPaused = false;
    GP_Buttons->set_active(true);
    hudconvas->set_active(true);
    UIconvas->set_active(true);
}

void MainMenus::LoadMenu() { rb::log_info("Loading Game..."); }

void MainMenus::QuitGame() { rb::log_info("Quitting Game..."); }

void MainMenus::describe(rb::ClassBuilder<MainMenus>& c) {
    c.field("pauseMenuUI", &MainMenus::pauseMenuUI)
        .field("GP_Buttons", &MainMenus::GP_Buttons)
        .field("hudconvas", &MainMenus::hudconvas)
        .field("UIconvas", &MainMenus::UIconvas);
    c.op("Pause", &MainMenus::Pause)
        .op("Resume", &MainMenus::Resume)
        .op("LoadMenu", &MainMenus::LoadMenu)
        .op("QuitGame", &MainMenus::QuitGame);
}

}  // namespace game
