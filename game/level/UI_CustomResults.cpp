// The HUD's result panels and what leads away from them: level complete (with the unlock
// rule) and level failed, the buttons that leave the level (home, restart, next, the
// offered gun), and the rate-us dialog and cross-promotion links.
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/level/UI_Custom.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

constexpr const char* k_loading_scene = "LoadScreen";
constexpr int32_t k_unlock_bound = 41;
constexpr int32_t k_last_level_with_next = 20;

void load_through_loading_screen(const std::string& scene) { rb::SceneLoading::load_level(scene, false, k_loading_scene); }

void open_link(const char* setting) { rb::Platform::open_url(rb::Platform::setting(setting)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Result panels

void UI_Custom::show_levelComplete() {
    levelwin_coins->text = "$" + std::to_string(rb::Prefs::GetInt(keys::coins, 0));
    LevelComplete->set_active(true);
    GP_Buttons->set_active(false);
    hudconvas->set_active(false);
    UIconvas->set_active(false);
    bgsound->set_active(false);
    ObjectiveDailoug->set_active(false);
    apply_unlock_rule();
}

void UI_Custom::apply_unlock_rule() {
    // Several paths reach the level-complete panel in one level (a second alarm trigger,
    // two camera endings, the rate-us dialog after the panel); only the first may unlock,
    // or a player would skip levels.
    if (unlock_applied_) return;
    if (selectedLevelPrefs > k_unlock_bound || selectedLevelPrefs != unlockedLevelPrefs) return;
    unlock_applied_ = true;
    rb::Prefs::SetInt(keys::Unlock_Level, saturating_add(rb::Prefs::GetInt(keys::Unlock_Level, 1), 1));
}

void UI_Custom::hide_levelComplete() {
    LevelComplete->set_active(false);
    show_play_layers();
}

void UI_Custom::show_levelFailed() {
    rb::Time::set_time_scale(1);
    LevelFailed->set_active(true);
    hide_play_layers();
    bgsound->set_active(false);
}

void UI_Custom::hide_levelFailed() {
    rb::Time::set_time_scale(1);
    LevelFailed->set_active(false);
    show_play_layers();
}

// ---------------------------------------------------------------------------------------
// Leaving the level

void UI_Custom::home() {
    BackFromGameplay = 1;
    rb::Sound::play("Button1");
    load_through_loading_screen("Main_Menu");
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
}

void UI_Custom::restart() {
    rb::Sound::play("Button1");
    load_through_loading_screen(map_scene(1));
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
}

void UI_Custom::restart2() {
    rb::Sound::play("Button1");
    load_through_loading_screen(map_scene(2));
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
}

void UI_Custom::next() {
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
    if (selectedLevelPrefs > k_last_level_with_next) {
        load_through_loading_screen("Main_Menu");
        return;
    }
    const int32_t level = saturating_add(rb::Prefs::GetInt(keys::Selected_Level, 1), 1);
    rb::Prefs::SetInt(keys::Selected_Level, level);
    // The next level may sit on the other map.
    load_through_loading_screen(scene_of_level(level));
}

void UI_Custom::getWB_clicked() {
    weaponUnlock = 1;
    load_through_loading_screen("Main_Menu");
}

// ---------------------------------------------------------------------------------------
// Rate-us and cross-promotion

void UI_Custom::rateUsGameplay() {
    rb::Prefs::SetInt(keys::Rated, 1);
    rb::Sound::play("Button1").set_volume(1);
    open_link("links.rateUsLink");
    rateDailoug->set_active(false);
    show_levelComplete();
}

void UI_Custom::notnow_button() {
    rateDailoug->set_active(false);
    LevelComplete->set_active(true);
    apply_unlock_rule();
}

void UI_Custom::gameAds1() {
    rb::Sound::play("Button");
    open_link("links.otherGameLink1");
}

void UI_Custom::gameAds2() {
    rb::Sound::play("Button");
    open_link("links.otherGameLink2");
}

}  // namespace game
