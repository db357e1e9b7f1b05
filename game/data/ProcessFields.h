// The class-level fields that outlive a scene: they start afresh with every run and scene
// changes keep them. Each owning class derives from its block below, so the fields read as
// Main_Menu::survivalMode, UI_Custom::BackFromGameplay, PlayerPref::AutoFire and so on, while
// their names and start values are written here only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Object.h"

namespace game {

class LevelHandler;
class UI_Custom;

struct Main_MenuStatics {
    static inline int32_t survivalMode = 0;  // 0 story, 1 survival
};

struct UI_CustomStatics {
    static inline int32_t BackFromGameplay = 0;  // 1 once the player went home from a level
    static inline int32_t weaponUnlock = 0;      // 1 asks the next main menu to open the store
    static inline rb::CompRef<UI_Custom> _instance;  // the HUD controller of the current scene
};

struct MainMenusStatics {
    static inline bool GameIsPaused = false;
};

struct LevelHandlerStatics {
    static inline rb::CompRef<LevelHandler> _instance;  // the level controller of the current scene
};

struct PlayerPrefStatics {
    static inline bool AutoFire = false;
    static inline int32_t Range_AutoFire = 500;  // world units
};

struct AmmoBulletsStatics {
    static inline std::string BulletCounter;
};

}  // namespace game
