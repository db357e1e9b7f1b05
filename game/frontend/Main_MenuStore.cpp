// The main menu's weapon store: the carousel of six guns, buying at the store prices, the
// box for a balance below the price, every gun at once, and the coin reward video.
#include "game/frontend/Main_Menu.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/GunPrices.h"
#include "game/data/Keys.h"
#include "game/frontend/Main_MenuParts.h"
#include "kits/ads/Ads.h"
#include "kits/sound/Sound.h"

namespace game {

using namespace menu;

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

}  // namespace game
