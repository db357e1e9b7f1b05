#include "game/level/MainMenus.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/touch/TouchInput.h"

namespace game {

void MainMenus::update() {
    if (!rb::TouchInput::get_key_down("Escape")) return;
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
