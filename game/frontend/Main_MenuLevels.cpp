// The main menu's mode and level selection: story or survival, the two maps, the level
// buttons and the unlock of every level.
#include "game/frontend/Main_Menu.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/frontend/Main_MenuParts.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"

namespace game {

using namespace menu;

// ---------------------------------------------------------------------------------------
// Mode and level selection

void Main_Menu::open_store(int32_t mode) {
    Sound::play("Button");
    MM->set_active(false);
    weapon_panal->set_active(true);
    // Remembered until select_weaponSelection, where it decides whether the chosen gun leads to
    // level selection (0) or straight into survival (1).
    survivalMode = mode;
}

void Main_Menu::play() { open_store(0); }

// Same mode as play(), so selecting a gun in a store opened this way also goes on to level
// selection.
void Main_Menu::store() { open_store(0); }

void Main_Menu::play_survival() { open_store(1); }

void Main_Menu::back_weaponSelection() {
    Sound::play("Button");
    MM->set_active(true);
    weapon_panal->set_active(false);
}

void Main_Menu::select_weaponSelection() {
    // Stores the gun on display as the chosen one. Ownership is not tested here; show_gun turns
    // the select button off for a gun that is not owned.
    Prefs::SetInt(keys::weapon_numbers, gun_no);
    if (survivalMode == 0) {
        Sound::play("Button");
        // From here the back key does nothing in update() or desktop_back, until
        // back_levelSelection clears the flag.
        inLevelSelection = true;
        // Refreshes the locks from the store on each entry, so levels opened since the last visit
        // are usable.
        initialize_LSS();
        MM->set_active(false);
        weapon_panal->set_active(false);
        LSS->set_active(true);
    } else if (survivalMode == 1) {
        Sound::play("Button");
        rb::AdMediation::hide_banner();
        rb::AdMediation::show_interstitial();
        // Survival has no level choice, so it loads map 1 directly and leaves Selected_Level as it
        // was.
        rb::SceneLoading::load_level(map_scene(1), false, k_loading_scene);
    }
}

void Main_Menu::play_map1() {
    Sound::play("Button");
    // LSS stays on; only the map's own buttons are added, and back_from_map1 takes them away
    // again.
    map1->set_active(true);
}

void Main_Menu::play_map2() {
    Sound::play("Button");
    map2->set_active(true);
}

void Main_Menu::back_from_map1() {
    Sound::play("Button");
    map1->set_active(false);
    LSS->set_active(true);
}

void Main_Menu::back_from_map2() {
    Sound::play("Button");
    map2->set_active(false);
    LSS->set_active(true);
}

void Main_Menu::back_from_LSS() {
    Sound::play("Button");
    MM->set_active(true);
    weapon_panal->set_active(true);
    LSS->set_active(false);
}

void Main_Menu::back_levelSelection() {
    Sound::play("Button");
    // Gives the back key its effect again now that the store is on top.
    inLevelSelection = false;
    LSS->set_active(false);
    weapon_panal->set_active(true);
}

void Main_Menu::playLevel(int32_t i) {
    Sound::play("Button");
    rb::log_info("value of i :" + std::to_string(i));
    // load_level is given a scene and no level, so the number has to be in the store before the
    // load starts.
    Prefs::SetInt(keys::Selected_Level, i);
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
    rb::SceneLoading::load_level(map_scene(1), false, k_loading_scene);
}

void Main_Menu::playLevel2(int32_t i) {
    Sound::play("Button");
    rb::log_info("value of i :" + std::to_string(i));
    Prefs::SetInt(keys::Selected_Level, i);
    // Differs from playLevel in the map, and in showing no interstitial and leaving the banner
    // alone.
    rb::SceneLoading::load_level(map_scene(2), false, k_loading_scene);
}

void Main_Menu::UnlockLevels() {
    unlockAllLevels->set_active(false);
    unlockpass->set_active(true);
    // May exceed the number of buttons: initialize_LSS stops at the shorter of its two lists.
    Prefs::SetInt(keys::Unlock_Level, 21);
    // Has to follow the write above, because it reads the count back from the store.
    initialize_LSS();
    Prefs::Save();
}

void Main_Menu::okunlockpass() {
    Sound::play("Button");
    unlockpass->set_active(false);
}

void Main_Menu::initialize_LSS() {
    // With nothing stored the count is 1, which opens the first level.
    unlockLevelPrefs = Prefs::GetInt(keys::Unlock_Level, 1);
    rb::log_info("Unlocked Levels : " + std::to_string(unlockLevelPrefs));
    // The stored count is used as stored; only the buttons the scene has can be unlocked.
    size_t n = std::min({unlockLevelPrefs > 0 ? static_cast<size_t>(unlockLevelPrefs) : size_t{0}, levels.size(),
                         lockedImages.size()});
    // A stored 5 opens elements 0 to 4, the buttons of levels 1 to 5; 0 or a negative count opens
    // none. Nothing is locked here, so buttons past the count keep the state they had.
    for (size_t k = 0; k < n; ++k) {
        levels[k]->require_component<rb::Button>().interactable = true;
        lockedImages[k]->set_active(false);
        LSS->set_active(true);
    }
}

}  // namespace game
