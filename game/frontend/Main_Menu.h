// The front end: loading image, main menu panel with its read-outs, privacy notice, settings
// and exit panels, links, the weapon store and level selection. Every handler is bound to a
// button in the Main_Menu scene; the scene sets every reference below.
//
// Index (and the file each part lives in)
//   fields            in the order the scene author knows them ("panal" is the scenes' spelling)
//   life              Main_Menu.cpp: awake / start / update, the LoadingDelay sequence
//   panels and links  Main_MenuPanels.cpp: privacyyesno ... yes
//   mode and levels   Main_MenuLevels.cpp: play ... okunlockpass, initialize_LSS
//   store, coin video Main_MenuStore.cpp: nextBtn_clicked ... UnlockWeapons; Rewarded_100Coins,
//                     CompleteMethod, reward_ok
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"

namespace game {

class Main_Menu : public rb::Component, public Main_MenuStatics {
public:
    rb::ObjectRef LSS;            // level-selection screen
    rb::ObjectRef map1;           // level buttons of map 1
    rb::ObjectRef map2;           // level buttons of map 2
    rb::ObjectRef MM;             // the main menu panel
    rb::ObjectRef Exit_panal;
    rb::ObjectRef setting_panal;
    rb::ObjectRef weapon_panal;   // the store, between the main menu and level selection
    rb::ObjectRef PriceLessBox;   // "the coins do not cover the price"
    rb::ObjectRef LoadingImage;   // over the menu on the first visit of a run
    rb::ObjectRef idnumber;       // carries the Text that shows TheNumber
    rb::ObjectRef reward_panal;   // the coin reward was paid
    std::vector<rb::ObjectRef> levels;        // element k: the button of level k+1
    std::vector<rb::ObjectRef> lockedImages;  // the lock over each, same order
    int32_t unlockLevelPrefs = 0;
    bool inLevelSelection = false;  // while true the back key does not quit
    rb::ObjectRef g1, g2, g3, g4, g5, g6;     // the store's gun displays
    rb::ObjectRef nextBtn, prevBtn, selectBtn;
    rb::CompRef<rb::Text> gun_price;
    rb::CompRef<rb::Text> total_coins, total_ranks, total_xps;
    rb::ObjectRef buyBtn;
    int32_t gun_no = 1;  // the gun on display, 1 to 6
    int32_t TheNumber = 0;
    rb::CompRef<rb::Slider> s1;   // the master volume
    rb::ObjectRef privacyfor;     // the privacy notice
    rb::ObjectRef unlockpass;     // shown after UnlockLevels / UnlockWeapons
    rb::ObjectRef unlockAllLevels;
    rb::ObjectRef unlockAllWeapon;
    rb::ObjectRef NextBtnArrows;  // hint at the next button, gone after its first press

    // The id number is drawn from [k_id_min, k_id_end).
    static constexpr int32_t k_id_min = 5205114;
    static constexpr int32_t k_id_end = 5902116;
    static constexpr double k_loading_seconds = 10;

    void awake() override;
    void start() override;
    void update() override;
    rb::Sequence LoadingDelay();

    void privacyyesno();
    void privacy();
    void rateUs();
    void gameAds();
    void gameAds2();
    void more();
    void SettingPanal();
    void ok_setting();
    void ExitPanal();
    void no();
    void yes();

    void play();
    void store();
    void play_survival();
    void back_weaponSelection();
    void select_weaponSelection();
    void play_map1();
    void play_map2();
    void back_from_map1();
    void back_from_map2();
    void back_from_LSS();
    void back_levelSelection();
    void playLevel(int32_t i);
    void playLevel2(int32_t i);
    void UnlockLevels();
    void okunlockpass();
    void initialize_LSS();

    void nextBtn_clicked();
    void prevBtn_clicked();
    void buyGun_clicked();
    void Pricebox_ok();
    void UnlockWeapons();

    void Rewarded_100Coins();
    void CompleteMethod(bool completed);  // the rewarded video's answer; not bound to a button
    void reward_ok();

    static constexpr int32_t k_coin_reward = 50;

    static void describe(rb::ClassBuilder<Main_Menu>& c);

private:
    rb::ObjectRef& display(int32_t n);  // g1 ... g6
    void show_gun(int32_t k);           // the carousel step for guns 2 to 6
    void show_only(int32_t n);          // display n on, the other five off
    static void set_interactable(const rb::ObjectRef& button, bool on);
    static void open_link(const char* setting);
    void open_store(int32_t mode);
    void write_number(const rb::CompRef<rb::Text>& t, const char* prefix, int32_t value);
};

}  // namespace game
