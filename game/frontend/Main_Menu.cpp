#include "game/frontend/Main_Menu.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/GunPrices.h"
#include "game/data/Keys.h"
#include "game/data/LevelScenes.h"
#include "game/frontend/DesktopBack.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game {

// The HUD's class-level flags (UI_Custom::BackFromGameplay, UI_Custom::weaponUnlock), reached
// through their block so that the menu does not depend on the HUD.
using HUD = UI_CustomStatics;
using rb::Prefs;
using rb::Sound;

namespace {

constexpr const char* k_available = "AVAILABLE";
constexpr const char* k_loading_scene = "LoadScreen";

bool owned(int32_t gun) {
    std::string_view key = keys::gun_key(gun);
    return !key.empty() && Prefs::GetInt(key, 0) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

void Main_Menu::awake() {
    unlockpass->set_active(false);
    Prefs::SetInt(keys::gun2, 1);
    rb::AdMediation::initialize();
}

void Main_Menu::start() {
    TheNumber = rb::Random::range(k_id_min, k_id_end);
    idnumber->require_component<rb::Text>().text = std::to_string(TheNumber);
    if (HUD::BackFromGameplay == 1) {
        LoadingImage->set_active(false);
        MM->set_active(true);
    } else if (HUD::BackFromGameplay == 0) {
        start_sequence(LoadingDelay());
    }
    Prefs::SetInt(keys::gun1, 1);
    gun_price->text = k_available;
    rb::Time::set_time_scale(1);
    Sound::play_music("Battle");
    if (HUD::weaponUnlock == 1) {
        LoadingImage->set_active(false);
        MM->set_active(false);
        weapon_panal->set_active(true);
        HUD::weaponUnlock = 0;
    }
}

rb::Sequence Main_Menu::LoadingDelay() {
    co_await rb::wait_seconds(k_loading_seconds);
    LoadingImage->set_active(false);
    MM->set_active(true);
}

void Main_Menu::update() {
    privacyfor->set_active(Prefs::GetInt(keys::privacy, 0) == 0);
    Sound::set_master_volume(s1->value);
    if (!rb::Platform::asks_before_quit()) {
        if (rb::TouchInput::get_key("Escape") && !inLevelSelection) rb::Platform::quit();
    } else if (rb::TouchInput::get_key_down("Escape")) {
        desktop_back(*this);
    }
    int32_t coins = Prefs::GetInt(keys::coins, 0);
    write_number(total_coins, "", coins);
    write_number(total_xps, "XP-", coins / 15);
    write_number(total_ranks, "Ranks CF-", Prefs::GetInt(keys::rank, 0));
}

// Rewrites the text only when it changes, so an idle frame builds no strings.
void Main_Menu::write_number(const rb::CompRef<rb::Text>& t, const char* prefix, int32_t value) {
    char buf[32];
    std::string_view p(prefix);
    std::copy(p.begin(), p.end(), buf);
    auto [end, ec] = std::to_chars(buf + p.size(), buf + sizeof buf, value);
    std::string_view shown(buf, static_cast<size_t>(end - buf));
    std::string& text = t->text;
    if (text != shown) text.assign(shown);
}

// ---------------------------------------------------------------------------------------
// Panels and links

void Main_Menu::open_link(const char* setting) { rb::Platform::open_url(rb::Platform::setting(setting)); }

void Main_Menu::privacyyesno() {
    Prefs::SetInt(keys::privacy, 1);
    Sound::play("newoksound");
}

void Main_Menu::privacy() {
    Sound::play("Button");
    Sound::play("Button").set_volume(1);
    open_link("links.privacyPolicyLink");
}

void Main_Menu::rateUs() {
    Sound::play("Button");
    open_link("links.rateUsLink");
}

void Main_Menu::gameAds() {
    Sound::play("Button");
    open_link("links.otherGameLink1");
}

void Main_Menu::gameAds2() {
    Sound::play("Button");
    open_link("links.otherGameLink2");
}

void Main_Menu::more() {
    Sound::play("Button");
    open_link("links.moreGamesLink");
}

void Main_Menu::SettingPanal() {
    Sound::play("Button");
    MM->set_active(false);
    setting_panal->set_active(true);
}

void Main_Menu::ok_setting() {
    Sound::play("Button");
    MM->set_active(true);
    setting_panal->set_active(false);
}

void Main_Menu::ExitPanal() {
    Sound::play("Button");
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
    MM->set_active(false);
    Exit_panal->set_active(true);
}

void Main_Menu::no() {
    Sound::play("Button");
    MM->set_active(true);
    Exit_panal->set_active(false);
}

void Main_Menu::yes() {
    Sound::play("Button");
    rb::Platform::quit();
    rb::log_info("I am closed");
    rb::AdMediation::show_banner(rb::BannerPosition::bottom, rb::BannerType::smart);
}

// ---------------------------------------------------------------------------------------
// Mode and level selection

void Main_Menu::open_store(int32_t mode) {
    Sound::play("Button");
    MM->set_active(false);
    weapon_panal->set_active(true);
    survivalMode = mode;
}

void Main_Menu::play() { open_store(0); }

void Main_Menu::store() { open_store(0); }

void Main_Menu::play_survival() { open_store(1); }

void Main_Menu::back_weaponSelection() {
    Sound::play("Button");
    MM->set_active(true);
    weapon_panal->set_active(false);
}

void Main_Menu::select_weaponSelection() {
    Prefs::SetInt(keys::weapon_numbers, gun_no);
    if (survivalMode == 0) {
        Sound::play("Button");
        inLevelSelection = true;
        initialize_LSS();
        MM->set_active(false);
        weapon_panal->set_active(false);
        LSS->set_active(true);
    } else if (survivalMode == 1) {
        Sound::play("Button");
        rb::AdMediation::hide_banner();
        rb::AdMediation::show_interstitial();
        rb::SceneLoading::load_level(map_scene(1), false, k_loading_scene);
    }
}

void Main_Menu::play_map1() {
    Sound::play("Button");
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
    inLevelSelection = false;
    LSS->set_active(false);
    weapon_panal->set_active(true);
}

void Main_Menu::playLevel(int32_t i) {
    Sound::play("Button");
    rb::log_info("value of i :" + std::to_string(i));
    Prefs::SetInt(keys::Selected_Level, i);
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
    rb::SceneLoading::load_level(map_scene(1), false, k_loading_scene);
}

void Main_Menu::playLevel2(int32_t i) {
    Sound::play("Button");
    rb::log_info("value of i :" + std::to_string(i));
    Prefs::SetInt(keys::Selected_Level, i);
    rb::SceneLoading::load_level(map_scene(2), false, k_loading_scene);
}

void Main_Menu::UnlockLevels() {
    unlockAllLevels->set_active(false);
    unlockpass->set_active(true);
    Prefs::SetInt(keys::Unlock_Level, 21);
    initialize_LSS();
    Prefs::Save();
}

void Main_Menu::okunlockpass() {
    Sound::play("Button");
    unlockpass->set_active(false);
}

void Main_Menu::initialize_LSS() {
    unlockLevelPrefs = Prefs::GetInt(keys::Unlock_Level, 1);
    rb::log_info("Unlocked Levels : " + std::to_string(unlockLevelPrefs));
    // The stored count is used as stored; only the buttons the scene has can be unlocked.
    size_t n = std::min({unlockLevelPrefs > 0 ? static_cast<size_t>(unlockLevelPrefs) : size_t{0}, levels.size(),
                         lockedImages.size()});
    for (size_t k = 0; k < n; ++k) {
        levels[k]->require_component<rb::Button>().interactable = true;
        lockedImages[k]->set_active(false);
        LSS->set_active(true);
    }
}

// ---------------------------------------------------------------------------------------
// Weapon store

rb::ObjectRef& Main_Menu::display(int32_t n) {
    rb::ObjectRef* d[keys::gun_count] = {&g1, &g2, &g3, &g4, &g5, &g6};
    return *d[n - 1];
}

void Main_Menu::set_interactable(const rb::ObjectRef& button, bool on) {
    button->require_component<rb::Button>().interactable = on;
}

void Main_Menu::show_only(int32_t n) {
    display(n)->set_active(true);
    for (int32_t k = 1; k <= keys::gun_count; ++k)
        if (k != n) display(k)->set_active(false);
}

void Main_Menu::show_gun(int32_t k) {
    // The step is defined for guns 2 to 6; a gun number outside them shows nothing new.
    if (k < 2 || k > keys::gun_count) return;
    show_only(k);
    bool is_owned = owned(k);
    gun_price->text = is_owned ? std::string(k_available) : std::to_string(store_price(k));
    buyBtn->set_active(!is_owned);
    set_interactable(selectBtn, is_owned);
}

void Main_Menu::nextBtn_clicked() {
    NextBtnArrows->set_active(false);
    Sound::play("Button");
    if (gun_no <= 5) {
        ++gun_no;
        set_interactable(nextBtn, true);
        set_interactable(prevBtn, true);
    }
    show_gun(gun_no);
    if (gun_no == 6) set_interactable(nextBtn, false);
}

void Main_Menu::prevBtn_clicked() {
    Sound::play("Button");
    if (gun_no >= 2) {
        --gun_no;
        set_interactable(prevBtn, true);
        set_interactable(nextBtn, true);
    }
    if (gun_no >= 2 && gun_no <= 5) show_gun(gun_no);
    if (gun_no == 1) {
        show_only(1);
        set_interactable(prevBtn, false);
        if (owned(1)) {
            gun_price->text = k_available;
            buyBtn->set_active(false);
            set_interactable(selectBtn, true);
        }
    }
}

void Main_Menu::buyGun_clicked() {
    Sound::play("Button");
    if (gun_no < 2 || gun_no > keys::gun_count) return;
    int32_t price = store_price(gun_no);
    int32_t coins = Prefs::GetInt(keys::coins, 0);
    if (coins < price) {
        PriceLessBox->set_active(true);
        return;
    }
    Prefs::SetInt(keys::gun_key(gun_no), 1);
    Prefs::SetInt(keys::coins, coins - price);  // coins >= price > 0: cannot overflow
    Prefs::Save();
    gun_price->text = k_available;
    buyBtn->set_active(false);
    set_interactable(selectBtn, true);
}

void Main_Menu::Pricebox_ok() {
    Sound::play("Button");
    PriceLessBox->set_active(false);
}

void Main_Menu::UnlockWeapons() {
    unlockAllWeapon->set_active(false);
    unlockpass->set_active(true);
    for (int32_t k = 2; k <= keys::gun_count; ++k) Prefs::SetInt(keys::gun_key(k), 1);
    for (int32_t k = 1; k <= keys::gun_count; ++k) Prefs::SetInt(keys::weapon_key(k), 1);
    Prefs::Save();
}

// ---------------------------------------------------------------------------------------
// Coin reward video

void Main_Menu::Rewarded_100Coins() {
    // Tied to this component: a menu that has gone by the end of the video pays nothing.
    rb::AdMediation::show_rewarded_video([this](bool completed) { CompleteMethod(completed); }, id());
}

void Main_Menu::CompleteMethod(bool completed) {
    if (!completed) return;
    rb::log_info("coins added");
    add_coins(k_coin_reward);
    reward_panal->set_active(true);
    Prefs::Save();
}

void Main_Menu::reward_ok() {
    Sound::play("Button");
    reward_panal->set_active(false);
}

// ---------------------------------------------------------------------------------------

void Main_Menu::describe(rb::ClassBuilder<Main_Menu>& c) {
    c.field("LSS", &Main_Menu::LSS)
        .field("map1", &Main_Menu::map1)
        .field("map2", &Main_Menu::map2)
        .field("MM", &Main_Menu::MM)
        .field("Exit_panal", &Main_Menu::Exit_panal)
        .field("setting_panal", &Main_Menu::setting_panal)
        .field("weapon_panal", &Main_Menu::weapon_panal)
        .field("PriceLessBox", &Main_Menu::PriceLessBox)
        .field("LoadingImage", &Main_Menu::LoadingImage)
        .field("idnumber", &Main_Menu::idnumber)
        .field("reward_panal", &Main_Menu::reward_panal)
        .field("levels", &Main_Menu::levels)
        .field("lockedImages", &Main_Menu::lockedImages)
        .field("unlockLevelPrefs", &Main_Menu::unlockLevelPrefs)
        .field("inLevelSelection", &Main_Menu::inLevelSelection)
        .field("g1", &Main_Menu::g1)
        .field("g2", &Main_Menu::g2)
        .field("g3", &Main_Menu::g3)
        .field("g4", &Main_Menu::g4)
        .field("g5", &Main_Menu::g5)
        .field("g6", &Main_Menu::g6)
        .field("nextBtn", &Main_Menu::nextBtn)
        .field("prevBtn", &Main_Menu::prevBtn)
        .field("selectBtn", &Main_Menu::selectBtn)
        .field("gun_price", &Main_Menu::gun_price)
        .field("total_coins", &Main_Menu::total_coins)
        .field("total_ranks", &Main_Menu::total_ranks)
        .field("total_xps", &Main_Menu::total_xps)
        .field("buyBtn", &Main_Menu::buyBtn)
        .field("gun_no", &Main_Menu::gun_no)
        .field("TheNumber", &Main_Menu::TheNumber)
        .field("s1", &Main_Menu::s1)
        .field("privacyfor", &Main_Menu::privacyfor)
        .field("unlockpass", &Main_Menu::unlockpass)
        .field("unlockAllLevels", &Main_Menu::unlockAllLevels)
        .field("unlockAllWeapon", &Main_Menu::unlockAllWeapon)
        .field("NextBtnArrows", &Main_Menu::NextBtnArrows);

    c.op("LoadingDelay", &Main_Menu::LoadingDelay)
        .op("privacyyesno", &Main_Menu::privacyyesno)
        .op("privacy", &Main_Menu::privacy)
        .op("rateUs", &Main_Menu::rateUs)
        .op("gameAds", &Main_Menu::gameAds)
        .op("gameAds2", &Main_Menu::gameAds2)
        .op("more", &Main_Menu::more)
        .op("SettingPanal", &Main_Menu::SettingPanal)
        .op("ok_setting", &Main_Menu::ok_setting)
        .op("ExitPanal", &Main_Menu::ExitPanal)
        .op("no", &Main_Menu::no)
        .op("yes", &Main_Menu::yes)
        .op("play", &Main_Menu::play)
        .op("store", &Main_Menu::store)
        .op("play_survival", &Main_Menu::play_survival)
        .op("back_weaponSelection", &Main_Menu::back_weaponSelection)
        .op("select_weaponSelection", &Main_Menu::select_weaponSelection)
        .op("play_map1", &Main_Menu::play_map1)
        .op("play_map2", &Main_Menu::play_map2)
        .op("back_from_map1", &Main_Menu::back_from_map1)
        .op("back_from_map2", &Main_Menu::back_from_map2)
        .op("back_from_LSS", &Main_Menu::back_from_LSS)
        .op("back_levelSelection", &Main_Menu::back_levelSelection)
        .op("playLevel", &Main_Menu::playLevel)
        .op("playLevel2", &Main_Menu::playLevel2)
        .op("UnlockLevels", &Main_Menu::UnlockLevels)
        .op("okunlockpass", &Main_Menu::okunlockpass)
        .op("initialize_LSS", &Main_Menu::initialize_LSS)
        .op("nextBtn_clicked", &Main_Menu::nextBtn_clicked)
        .op("prevBtn_clicked", &Main_Menu::prevBtn_clicked)
        .op("buyGun_clicked", &Main_Menu::buyGun_clicked)
        .op("Pricebox_ok", &Main_Menu::Pricebox_ok)
        .op("UnlockWeapons", &Main_Menu::UnlockWeapons)
        .op("Rewarded_100Coins", &Main_Menu::Rewarded_100Coins)
        .op("CompleteMethod", &Main_Menu::CompleteMethod)
        .op("reward_ok", &Main_Menu::reward_ok);
}

}  // namespace game
