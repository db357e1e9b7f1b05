// The HUD's life (creation, first frame, counters every frame), its play layers, the
// affordable-gun offer and the loading overlay, and its scene description. The panels live
// in UI_CustomResults.cpp, UI_CustomPause.cpp and UI_CustomMessages.cpp.
#include "game/level/UI_Custom.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/GunPrices.h"
#include "game/data/Keys.h"
#include "game/frontend/Main_Menu.h"
#include "kits/ads/Ads.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

// Seconds from the start of delayshowweapon until the offer box appears.
constexpr double k_offer_delay = 2.0;
// Seconds the loading screen stays up before the play layers come back.
constexpr double k_loading_overlay = 3.0;

// The affordable-gun offer: the first gun not owned whose store price the coins cover.
struct OfferRow {
    int gun;
    // A pointer to member, because the table is a constant and knows no HUD object; start applies
    // it to its own instance.
    rb::ObjectRef UI_Custom::*picture;
};

// The order decides the offer, since start takes the first row that fits. If gun 3 is owned, gun 4
// costs too much and both 5 and 6 are within reach, gun 5 is offered.
constexpr OfferRow k_offers[] = {
    {3, &UI_Custom::gun3ULBox},
    {4, &UI_Custom::gun4ULBox},
    {5, &UI_Custom::gun5ULBox},
    {6, &UI_Custom::gun6ULBox},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

void UI_Custom::awake() {
    rb::AdMediation::initialize();
    rb::Sound::stop_music();
    // Survival plays no numbered level, so the two level fields keep their earlier values there.
    // In story mode a missing key reads as level 1.
    if (Main_Menu::survivalMode != 0) return;
    unlockedLevelPrefs = rb::Prefs::GetInt(keys::Unlock_Level, 1);
    selectedLevelPrefs = rb::Prefs::GetInt(keys::Selected_Level, 1);
    rb::log_info("SelectedPlayerPref is: " + std::to_string(selectedLevelPrefs));
}

void UI_Custom::start() {
    // Set in start, not awake, so code that runs in awake cannot count on _instance; LevelSwitch
    // finds the HUD with get_component instead.
    _instance = this;
    const int32_t coins = rb::Prefs::GetInt(keys::coins, 0);
    for (const OfferRow& row : k_offers) {
        // A gun counts as owned only when its stored value is exactly 1. Coins equal to the price
        // are enough, as only a smaller sum is skipped.
        if (rb::Prefs::GetInt(keys::gun_key(row.gun), 0) == 1 || coins < store_price(row.gun)) continue;
        start_sequence(delayshowweapon());
        (this->*row.picture)->set_active(true);
        // Ends at the first match so that a single picture and a single delayed box are started.
        // If no row fits, the HUD opens without an offer.
        return;
    }
}

void UI_Custom::update() {
    // The slider is read every frame, so the volume follows it while it is dragged, with no change
    // event needed.
    rb::Sound::set_master_volume(Slider2->value);
    gretxt->text = std::to_string(wb->carried);
    // Read from the store each frame and not kept in a field, so coins paid or spent elsewhere
    // show without telling the HUD.
    cointxt->text = std::to_string(rb::Prefs::GetInt(keys::coins, 0));
}

// ---------------------------------------------------------------------------------------
// Play layers

void UI_Custom::show_play_layers() {
    GP_Buttons->set_active(true);
    hudconvas->set_active(true);
    UIconvas->set_active(true);
}

// Switches all three layers, while hide_GPbuttons below touches the first alone; pair this with
// show_play_layers so that none stays hidden.
void UI_Custom::hide_play_layers() {
    GP_Buttons->set_active(false);
    hudconvas->set_active(false);
    UIconvas->set_active(false);
}

void UI_Custom::hide_GPbuttons() { GP_Buttons->set_active(false); }
void UI_Custom::show_GPbuttons() { GP_Buttons->set_active(true); }

// ---------------------------------------------------------------------------------------
// Affordable-gun offer and loading overlay

void UI_Custom::show_weapon() { start_sequence(delayshowweapon()); }

// Shows the box only. The gun picture is chosen in start, so a call through show_weapon opens the
// box with whatever picture is already on.
rb::Sequence UI_Custom::delayshowweapon() {
    co_await rb::wait_seconds(k_offer_delay);
    weaponUnlockBox->set_active(true);
}

// Stores nothing, so the next HUD to start makes the offer again if the gun is still unowned and
// affordable.
void UI_Custom::notNowWB_clicked() { weaponUnlockBox->set_active(false); }

void UI_Custom::start_Loading() { start_sequence(loadingcoruotine()); }

// The part before co_await hides the play layers and raises the screen; the rest runs once the
// wait is over. It has to be launched with start_sequence, as start_Loading does.
rb::Sequence UI_Custom::loadingcoruotine() {
    hide_GPbuttons();
    hudconvas->set_active(false);
    UIconvas->set_active(false);
    LoadingScreen->set_active(true);
    co_await rb::wait_seconds(k_loading_overlay);
    // The screen goes first, then all three layers are switched on, whether or not each was on
    // before the overlay.
    LoadingScreen->set_active(false);
    show_GPbuttons();
    hudconvas->set_active(true);
    UIconvas->set_active(true);
}

// ---------------------------------------------------------------------------------------

void UI_Custom::describe(rb::ClassBuilder<UI_Custom>& c) {
    // The strings are the names the scene description uses for these members, so they must stay as
    // the scenes have them. The two runtime_field entries are filled by awake from the store.
    c.field("GP_Buttons", &UI_Custom::GP_Buttons)
        .field("ObjectiveDailoug", &UI_Custom::ObjectiveDailoug)
        .field("LevelComplete", &UI_Custom::LevelComplete)
        .field("LevelFailed", &UI_Custom::LevelFailed)
        .field("PauseDailoug", &UI_Custom::PauseDailoug)
        .field("LoadingScreen", &UI_Custom::LoadingScreen)
        .field("rateDailoug", &UI_Custom::rateDailoug)
        .field("tutorial", &UI_Custom::tutorial)
        .field("weaponUnlockBox", &UI_Custom::weaponUnlockBox)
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

    // Methods that can be called by name. The two sequences are listed beside show_weapon and
    // start_Loading, which start them.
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
    // Hands on the same builder, so what describe_messages adds belongs to this class's
    // description too.
    describe_messages(c);
}

}  // namespace game
