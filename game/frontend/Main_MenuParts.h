// What the main menu's files share (Main_Menu.cpp and its panels' files): the names they
// use, the store's "AVAILABLE" text, the loading scene, and the ownership check.
#pragma once

#include <string_view>

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "game/data/ProcessFields.h"
#include "kits/sound/Sound.h"

namespace game::menu {

// The HUD's class-level flags (UI_Custom::BackFromGameplay, UI_Custom::weaponUnlock), reached
// through their block so that the menu does not depend on the HUD.
using HUD = UI_CustomStatics;
using rb::Prefs;
using rb::Sound;

inline constexpr const char* k_available = "AVAILABLE";
inline constexpr const char* k_loading_scene = "LoadScreen";

inline bool owned(int32_t gun) {
    std::string_view key = keys::gun_key(gun);
    return !key.empty() && Prefs::GetInt(key, 0) == 1;
}

}  // namespace game::menu
