// The back-key pause controller of the gameplay scenes: the device's back key (Escape)
// opens its pause menu and freezes the game, or closes it again. Independent of the HUD's
// pause button, which has a dialog of its own.
//
// Scene-set: pauseMenuUI and the three play layers GP_Buttons, hudconvas, UIconvas.
#pragma once

#include "engine/core/Reflect.h"
#include "game/data/ProcessFields.h"

namespace game {

// The class-level GameIsPaused comes from MainMenusStatics.
class MainMenus : public rb::Component, public MainMenusStatics {
public:
    rb::ObjectRef pauseMenuUI;
    rb::ObjectRef GP_Buttons;
    rb::ObjectRef hudconvas;
    rb::ObjectRef UIconvas;

    void update() override;

    void Pause();
    void Resume();
    void LoadMenu();
    void QuitGame();

    static void describe(rb::ClassBuilder<MainMenus>& c);
};

}  // namespace game
