#include "game/level/UI_Custom.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/GunPrices.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/frontend/Main_Menu.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

constexpr const char* k_loading_scene = "LoadScreen";
constexpr int32_t k_unlock_bound = 41;
constexpr int32_t k_last_level_with_next = 20;
constexpr double k_offer_delay = 2.0;
constexpr double k_loading_overlay = 3.0;
constexpr double k_objective_delay = 1.0;

void load_through_loading_screen(const std::string& scene) { rb::SceneLoading::load_level(scene, false, k_loading_scene); }

void open_link(const char* setting) { rb::Platform::open_url(rb::Platform::setting(setting)); }

// The affordable-gun offer: the first gun not owned whose store price the coins cover.
struct OfferRow {
    int gun;
    rb::ObjectRef UI_Custom::*picture;
};

constexpr OfferRow k_offers[] = {
    {3, &UI_Custom::gun3ULBox},
    {4, &UI_Custom::gun4ULBox},
    {5, &UI_Custom::gun5ULBox},
    {6, &UI_Custom::gun6ULBox},
};

// The 21 objective messages, Objective1_Text first.
constexpr rb::ObjectRef UI_Custom::*k_objectives[] = {
    &UI_Custom::Objective1_Text,  &UI_Custom::Objective2_Text,  &UI_Custom::Objective3_Text,
    &UI_Custom::Objective4_Text,  &UI_Custom::Objective5_Text,  &UI_Custom::Objective6_Text,
    &UI_Custom::Objective7_Text,  &UI_Custom::Objective8_Text,  &UI_Custom::Objective9_Text,
    &UI_Custom::Objective10_Text, &UI_Custom::Objective11_Text, &UI_Custom::Objective12_Text,
    &UI_Custom::Objective13_Text, &UI_Custom::Objective14_Text, &UI_Custom::Objective15_Text,
    &UI_Custom::Objective16_Text, &UI_Custom::Objective17_Text, &UI_Custom::Objective18_Text,
    &UI_Custom::Objective19_Text, &UI_Custom::Objective20_Text, &UI_Custom::Objective21_Text,
};

// The thirteen pickup messages, in declaration order.
constexpr rb::ObjectRef UI_Custom::*k_pickups[] = {
    &UI_Custom::pickupGrenade,     &UI_Custom::pickupM4Rifle,     &UI_Custom::pickupAK47,
    &UI_Custom::pickupMP5,         &UI_Custom::pickupShotgun,     &UI_Custom::pickupForegrip,
    &UI_Custom::pickupStock,       &UI_Custom::pickupHealth,      &UI_Custom::pickupExtendedMag,
    &UI_Custom::pickupShotgunAmmo, &UI_Custom::pickupAK47Ammo,    &UI_Custom::pickupM4Ammo,
    &UI_Custom::pickupMP5Ammo,
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

void UI_Custom::awake() {
    rb::AdMediation::initialize();
    rb::Sound::stop_music();
    if (Main_Menu::survivalMode != 0) return;
    unlockedLevelPrefs = rb::Prefs::GetInt(keys::Unlock_Level, 1);
    selectedLevelPrefs = rb::Prefs::GetInt(keys::Selected_Level, 1);
    rb::log_info("SelectedPlayerPref is: " + std::to_string(selectedLevelPrefs));
}

void UI_Custom::start() {
    _instance = this;
    const int32_t coins = rb::Prefs::GetInt(keys::coins, 0);
    for (const OfferRow& row : k_offers) {
        if (rb::Prefs::GetInt(keys::gun_key(row.gun), 0) == 1 || coins < store_price(row.gun)) continue;
        start_sequence(delayshowweapon());
        (this->*row.picture)->set_active(true);
        return;
    }
}

void UI_Custom::update() {
    rb::Sound::set_master_volume(Slider2->value);
    gretxt->text = std::to_string(wb->carried);
    cointxt->text = std::to_string(rb::Prefs::GetInt(keys::coins, 0));
}

// ---------------------------------------------------------------------------------------
// Play layers

void UI_Custom::show_play_layers() {
    GP_Buttons->set_active(true);
    hudconvas->set_active(true);
    UIconvas->set_active(true);
}

void UI_Custom::hide_play_layers() {
    GP_Buttons->set_active(false);
    hudconvas->set_active(false);
    UIconvas->set_active(false);
}

void UI_Custom::hide_GPbuttons() { GP_Buttons->set_active(false); }
void UI_Custom::show_GPbuttons() { GP_Buttons->set_active(true); }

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
// Pause and settings

void UI_Custom::pauseGameplay() {
    rb::Sound::play("Button1");
    rb::AdMediation::hide_banner();
    rb::Time::set_time_scale(0);
    PauseDailoug->set_active(true);
    hide_play_layers();
}

void UI_Custom::resume() {
    rb::Sound::play("Button1");
    rb::Time::set_time_scale(1);
    PauseDailoug->set_active(false);
    show_play_layers();
    rb::AdMediation::show_banner(rb::BannerPosition::top, rb::BannerType::smart);
}

void UI_Custom::Settings() {
    rb::Sound::play("Button");
    gameplaySetting->set_active(true);
    rb::Time::set_time_scale(0);
    hide_play_layers();
}

void UI_Custom::ok_setting2() {
    rb::Sound::play("Button");
    gameplaySetting->set_active(false);
    rb::Time::set_time_scale(1);
    show_play_layers();
}

void UI_Custom::skip() {
    rb::Time::set_time_scale(1);
    tutorial->set_active(false);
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

// ---------------------------------------------------------------------------------------
// Affordable-gun offer and loading overlay

void UI_Custom::show_weapon() { start_sequence(delayshowweapon()); }

rb::Sequence UI_Custom::delayshowweapon() {
    co_await rb::wait_seconds(k_offer_delay);
    weaponUnlockBox->set_active(true);
}

void UI_Custom::notNowWB_clicked() { weaponUnlockBox->set_active(false); }

void UI_Custom::start_Loading() { start_sequence(loadingcoruotine()); }

rb::Sequence UI_Custom::loadingcoruotine() {
    hide_GPbuttons();
    hudconvas->set_active(false);
    UIconvas->set_active(false);
    LoadingScreen->set_active(true);
    co_await rb::wait_seconds(k_loading_overlay);
    LoadingScreen->set_active(false);
    show_GPbuttons();
    hudconvas->set_active(true);
    UIconvas->set_active(true);
}

// ---------------------------------------------------------------------------------------
// Objective messages and dialog

void UI_Custom::show_objective(int32_t n) {
    if (n < 1 || n > static_cast<int32_t>(std::size(k_objectives))) return;
    (this->*k_objectives[n - 1])->set_active(true);
}

void UI_Custom::show_objectivedailoug() { ObjectiveDailoug->set_active(true); }

void UI_Custom::hide_objectivedailoug() {
    rb::Sound::play("Button1");
    show_GPbuttons();
    ObjectiveDailoug->set_active(false);
}

rb::Sequence UI_Custom::waitObjective() {
    hide_GPbuttons();
    co_await rb::wait_seconds(k_objective_delay);
    show_objectivedailoug();
}

void UI_Custom::show_hintText() { hintText->set_active(true); }
void UI_Custom::hide_hintText() { hintText->set_active(false); }

// ---------------------------------------------------------------------------------------
// Pickup messages

void UI_Custom::show_pickup(rb::ObjectRef UI_Custom::*message) {
    (this->*message)->set_active(true);
    for (rb::ObjectRef UI_Custom::*other : k_pickups)
        if (other != message) (this->*other)->set_active(false);
}

void UI_Custom::pickupGrenadetext() { show_pickup(&UI_Custom::pickupGrenade); }
void UI_Custom::pickupM4Rifletext() { show_pickup(&UI_Custom::pickupM4Rifle); }
void UI_Custom::pickupAK47text() { show_pickup(&UI_Custom::pickupAK47); }
void UI_Custom::pickupMP5text() { show_pickup(&UI_Custom::pickupMP5); }
void UI_Custom::pickupShotguntext() { show_pickup(&UI_Custom::pickupShotgun); }
void UI_Custom::pickupForegriptext() { show_pickup(&UI_Custom::pickupForegrip); }
void UI_Custom::pickupStocktext() { show_pickup(&UI_Custom::pickupStock); }
void UI_Custom::pickupHealthtext() { show_pickup(&UI_Custom::pickupHealth); }
void UI_Custom::pickupExtendedMagtext() { show_pickup(&UI_Custom::pickupExtendedMag); }
void UI_Custom::pickupShotgunAmmotext() { show_pickup(&UI_Custom::pickupShotgunAmmo); }
void UI_Custom::pickupAK47Ammotext() { show_pickup(&UI_Custom::pickupAK47Ammo); }
void UI_Custom::pickupM4Ammotext() { show_pickup(&UI_Custom::pickupM4Ammo); }
void UI_Custom::pickupMP5AmmoAmmotext() { show_pickup(&UI_Custom::pickupMP5Ammo); }

void UI_Custom::closepickeuptext() {
    for (rb::ObjectRef UI_Custom::*message : k_pickups) (this->*message)->set_active(false);
}

// ---------------------------------------------------------------------------------------

void UI_Custom::describe(rb::ClassBuilder<UI_Custom>& c) {
    c.field("GP_Buttons", &UI_Custom::GP_Buttons)
        .field("ObjectiveDailoug", &UI_Custom::ObjectiveDailoug)
        .field("LevelComplete", &UI_Custom::LevelComplete)
        .field("LevelFailed", &UI_Custom::LevelFailed)
        .field("PauseDailoug", &UI_Custom::PauseDailoug)
        .field("LoadingScreen", &UI_Custom::LoadingScreen)
        .field("rateDailoug", &UI_Custom::rateDailoug)
        .field("tutorial", &UI_Custom::tutorial)
        .field("weaponUnlockBox", &UI_Custom::weaponUnlockBox);
    for (size_t k = 0; k < std::size(k_objectives); ++k)
        c.field("Objective" + std::to_string(k + 1) + "_Text", k_objectives[k]);
    c.field("pickupGrenade", &UI_Custom::pickupGrenade)
        .field("pickupM4Rifle", &UI_Custom::pickupM4Rifle)
        .field("pickupAK47", &UI_Custom::pickupAK47)
        .field("pickupMP5", &UI_Custom::pickupMP5)
        .field("pickupShotgun", &UI_Custom::pickupShotgun)
        .field("pickupForegrip", &UI_Custom::pickupForegrip)
        .field("pickupStock", &UI_Custom::pickupStock)
        .field("pickupHealth", &UI_Custom::pickupHealth)
        .field("pickupExtendedMag", &UI_Custom::pickupExtendedMag)
        .field("pickupShotgunAmmo", &UI_Custom::pickupShotgunAmmo)
        .field("pickupAK47Ammo", &UI_Custom::pickupAK47Ammo)
        .field("pickupM4Ammo", &UI_Custom::pickupM4Ammo)
        .field("pickupMP5Ammo", &UI_Custom::pickupMP5Ammo)
        .field("hintText", &UI_Custom::hintText)
        .field("levels", &UI_Custom::levels)
        .runtime_field("selectedLevelPrefs", &UI_Custom::selectedLevelPrefs)
        .runtime_field("unlockedLevelPrefs", &UI_Custom::unlockedLevelPrefs)
        .field("gretxt", &UI_Custom::gretxt)
        .field("cointxt", &UI_Custom::cointxt)
        .field("levelwin_coins", &UI_Custom::levelwin_coins)
        .field("gun3ULBox", &UI_Custom::gun3ULBox)
        .field("gun4ULBox", &UI_Custom::gun4ULBox)
        .field("gun5ULBox", &UI_Custom::gun5ULBox)
        .field("gun6ULBox", &UI_Custom::gun6ULBox)
        .field("env1", &UI_Custom::env1)
        .field("SurvivalLevel", &UI_Custom::SurvivalLevel)
        .field("wb", &UI_Custom::wb)
        .field("mat", &UI_Custom::mat)
        .field("light1", &UI_Custom::light1)
        .field("light2", &UI_Custom::light2)
        .field("bgsound", &UI_Custom::bgsound)
        .field("gameplaySetting", &UI_Custom::gameplaySetting)
        .field("hudconvas", &UI_Custom::hudconvas)
        .field("UIconvas", &UI_Custom::UIconvas)
        .field("Slider2", &UI_Custom::Slider2);

    c.op("show_levelComplete", &UI_Custom::show_levelComplete)
        .op("show_levelFailed", &UI_Custom::show_levelFailed)
        .op("hide_GPbuttons", &UI_Custom::hide_GPbuttons)
        .op("show_GPbuttons", &UI_Custom::show_GPbuttons)
        .op("home", &UI_Custom::home)
        .op("restart", &UI_Custom::restart)
        .op("restart2", &UI_Custom::restart2)
        .op("next", &UI_Custom::next)
        .op("hide_levelComplete", &UI_Custom::hide_levelComplete)
        .op("hide_levelFailed", &UI_Custom::hide_levelFailed)
        .op("pauseGameplay", &UI_Custom::pauseGameplay)
        .op("resume", &UI_Custom::resume)
        .op("Settings", &UI_Custom::Settings)
        .op("ok_setting2", &UI_Custom::ok_setting2)
        .op("rateUsGameplay", &UI_Custom::rateUsGameplay)
        .op("notnow_button", &UI_Custom::notnow_button)
        .op("gameAds1", &UI_Custom::gameAds1)
        .op("gameAds2", &UI_Custom::gameAds2)
        .op("skip", &UI_Custom::skip)
        .op("show_weapon", &UI_Custom::show_weapon)
        .op("getWB_clicked", &UI_Custom::getWB_clicked)
        .op("notNowWB_clicked", &UI_Custom::notNowWB_clicked)
        .op("start_Loading", &UI_Custom::start_Loading)
        .op("delayshowweapon", &UI_Custom::delayshowweapon)
        .op("loadingcoruotine", &UI_Custom::loadingcoruotine);
    for (int32_t n = 1; n <= static_cast<int32_t>(std::size(k_objectives)); ++n)
        c.op_fn("Objective" + std::to_string(n) + "Text", [n](UI_Custom& hud) { hud.show_objective(n); });
    c.op("show_objectivedailoug", &UI_Custom::show_objectivedailoug)
        .op("hide_objectivedailoug", &UI_Custom::hide_objectivedailoug)
        .op("waitObjective", &UI_Custom::waitObjective)
        .op("show_hintText", &UI_Custom::show_hintText)
        .op("hide_hintText", &UI_Custom::hide_hintText)
        .op("pickupGrenadetext", &UI_Custom::pickupGrenadetext)
        .op("pickupM4Rifletext", &UI_Custom::pickupM4Rifletext)
        .op("pickupAK47text", &UI_Custom::pickupAK47text)
        .op("pickupMP5text", &UI_Custom::pickupMP5text)
        .op("pickupShotguntext", &UI_Custom::pickupShotguntext)
        .op("pickupForegriptext", &UI_Custom::pickupForegriptext)
        .op("pickupStocktext", &UI_Custom::pickupStocktext)
        .op("pickupHealthtext", &UI_Custom::pickupHealthtext)
        .op("pickupExtendedMagtext", &UI_Custom::pickupExtendedMagtext)
        .op("pickupShotgunAmmotext", &UI_Custom::pickupShotgunAmmotext)
        .op("pickupAK47Ammotext", &UI_Custom::pickupAK47Ammotext)
        .op("pickupM4Ammotext", &UI_Custom::pickupM4Ammotext)
        .op("pickupMP5AmmoAmmotext", &UI_Custom::pickupMP5AmmoAmmotext)
        .op("closepickeuptext", &UI_Custom::closepickeuptext);
}

}  // namespace game
