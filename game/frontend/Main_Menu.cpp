// The main menu's life: creation, first frame, the counters every frame, and its scene
// description. Its panels live in Main_MenuPanels.cpp (links, privacy, settings, exit),
// Main_MenuLevels.cpp (mode and level selection) and Main_MenuStore.cpp (the weapon store
// and the coin video).
#include "game/frontend/Main_Menu.h"

#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "game/frontend/DesktopBack.h"
#include "game/frontend/Main_MenuParts.h"
#include "kits/ads/Ads.h"
#include "kits/sound/Sound.h"
#include "kits/touch/MenuNav.h"
#include "kits/touch/TouchInput.h"

namespace game {

using namespace menu;

// ---------------------------------------------------------------------------------------
// Life

void Main_Menu::awake() {
    unlockpass->set_active(false);
    // Written on every creation and before the store can be opened, so owned(2) holds by the time
    // the carousel first reaches gun 2.
    Prefs::SetInt(keys::gun2, 1);
    rb::AdMediation::initialize();
}

void Main_Menu::start() {
    // A new number is drawn each time the menu starts; it is shown but not written to the store.
    TheNumber = rb::Random::range(k_id_min, k_id_end);
    idnumber->require_component<rb::Text>().text = std::to_string(TheNumber);
    // A menu reached from a level skips the loading image. With the flag at its start value of 0,
    // LoadingDelay shows the image's successor, the main panel, after its wait.
    if (HUD::BackFromGameplay == 1) {
        LoadingImage->set_active(false);
        MM->set_active(true);
    } else if (HUD::BackFromGameplay == 0) {
        start_sequence(LoadingDelay());
    }
    // Gun 1 is the one on display at first (gun_no starts at 1), so its ownership and the
    // "AVAILABLE" text are set together here, without a pass through show_gun.
    Prefs::SetInt(keys::gun1, 1);
    gun_price->text = k_available;
    // Back to normal speed, so a scale set before this scene does not carry over into the menu.
    rb::Time::set_time_scale(1);
    Sound::play_music("Battle");
    // Must stay after the BackFromGameplay branch: that one turns the main panel on for a
    // returning player, and this one replaces it with the store.
    if (HUD::weaponUnlock == 1) {
        LoadingImage->set_active(false);
        MM->set_active(false);
        weapon_panal->set_active(true);
        // The request is good for one visit. The flag outlives the scene, so without this reset
        // every later main menu would open on the store too.
        HUD::weaponUnlock = 0;
    }
}

// Waits k_loading_seconds (10) as a suspended sequence, then swaps the loading image for the main
// panel. start() runs it only while BackFromGameplay is 0.
rb::Sequence Main_Menu::LoadingDelay() {
    co_await rb::wait_seconds(k_loading_seconds);
    LoadingImage->set_active(false);
    MM->set_active(true);
}

void Main_Menu::update() {
    // The notice follows the stored answer on each frame, so privacyyesno only has to store 1 to
    // close it. An absent key reads 0, which shows the notice until it has been answered.
    privacyfor->set_active(Prefs::GetInt(keys::privacy, 0) == 0);
    // The slider is the source of the volume: a master volume set elsewhere is overwritten on the
    // next frame.
    Sound::set_master_volume(s1->value);
    // Where quitting needs no question, the back key quits at once unless level selection is open.
    // Otherwise each new press goes to desktop_back, which makes its own check of inLevelSelection
    // and also ignores the key under the loading image or the privacy notice.
    if (!rb::Platform::asks_before_quit()) {
        if ((rb::TouchInput::get_key("Escape") || rb::MenuNav::back_down()) && !inLevelSelection) rb::Platform::quit();
    } else if (rb::TouchInput::get_key_down("Escape") || rb::MenuNav::back_down()) {
        desktop_back(*this);
    }
    // The balance and rank are read from the store on each frame, so purchases and rewards show up
    // without telling the read-outs.
    int32_t coins = Prefs::GetInt(keys::coins, 0);
    write_number(total_coins, "", coins);
    // XP is derived from the balance and not stored, so spending coins lowers it. The division
    // drops the remainder: 100 coins show "XP-6", 14 show "XP-0".
    write_number(total_xps, "XP-", coins / 15);
    write_number(total_ranks, "Ranks CF-", Prefs::GetInt(keys::rank, 0));
}

// Rewrites the text only when it changes, so an idle frame builds no strings.
void Main_Menu::write_number(const rb::CompRef<rb::Text>& t, const char* prefix, int32_t value) {
    // The copy of the prefix is not bounds-checked, so the buffer must hold the prefix and the
    // longest number. "Ranks CF-" takes 9 characters and -2147483648 takes 11, 20 of the 32; a
    // prefix of up to 21 characters still fits.
    char buf[32];
    std::string_view p(prefix);
    std::copy(p.begin(), p.end(), buf);
    // to_chars writes no terminating zero, so the text is delimited by `end` and not read as a C
    // string.
    auto [end, ec] = std::to_chars(buf + p.size(), buf + sizeof buf, value);
    std::string_view shown(buf, static_cast<size_t>(end - buf));
    std::string& text = t->text;
    if (text != shown) text.assign(shown);
}

// ---------------------------------------------------------------------------------------
void Main_Menu::describe(rb::ClassBuilder<Main_Menu>& c) {
    // Pairs each name with its member so that the scene can set it. survivalMode is left out: it
    // is a class-level value that must survive scene changes, not one for the scene to set.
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

    // The handlers the scene's buttons call by name; playLevel and playLevel2 also take the level
    // number. LoadingDelay and CompleteMethod are listed as well, though start() and the rewarded
    // video call them directly. The private helpers are not reachable this way.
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

