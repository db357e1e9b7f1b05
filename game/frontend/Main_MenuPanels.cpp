// The main menu's small panels and links: privacy, rate-us, other games, settings, exit.
#include "game/frontend/Main_Menu.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "game/frontend/Main_MenuParts.h"
#include "kits/ads/Ads.h"
#include "kits/sound/Sound.h"

namespace game {

using namespace menu;

// ---------------------------------------------------------------------------------------
// Panels and links

void Main_Menu::open_link(const char* setting) { rb::Platform::open_url(rb::Platform::setting(setting)); }

// Does not hide the notice itself: update() sees the stored 1 and turns it off.
void Main_Menu::privacyyesno() {
    Prefs::SetInt(keys::privacy, 1);
    Sound::play("newoksound");
}

void Main_Menu::privacy() {
    Sound::play("Button");
    Sound::play("Button").set_volume(1);
    // The argument is the name of a build setting, not an address; open_link looks the address up,
    // so links change in the settings and not here.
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
    // The main panel goes off while another is up, and ok_setting, which the desktop back key also
    // calls, reverses both steps.
    MM->set_active(false);
    setting_panal->set_active(true);
}

void Main_Menu::ok_setting() {
    Sound::play("Button");
    MM->set_active(true);
    setting_panal->set_active(false);
}

// Reached from the EXIT button and, in the desktop form, from the back key at the main panel. It
// only opens the question: yes() quits, no() returns to the menu.
void Main_Menu::ExitPanal() {
    Sound::play("Button");
    rb::AdMediation::hide_banner();
    rb::AdMediation::show_interstitial();
    MM->set_active(false);
    Exit_panal->set_active(true);
}

// Also the back key's step while the exit question is up.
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

}  // namespace game
