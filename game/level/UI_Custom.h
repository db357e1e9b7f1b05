// The HUD controller of the gameplay scenes. It owns the screens around play:
// coin and grenade counters, level-complete and level-failed panels, pause and in-level
// settings, the rate-us dialog and cross-promotion links, the affordable-gun offer, the
// in-scene loading overlay, and the objective, pickup and hint messages.
//
// Everything is scene-set except selectedLevelPrefs and unlockedLevelPrefs (read on creation,
// story mode only). Other components reach the running HUD through _instance. The level
// roots and the survival set-up are listed here, where the scenes set them; LevelSwitch,
// beside this component on the HUD object, switches them on.
//
// Misspelt names (ObjectiveDailoug, PauseDailoug, rateDailoug, hudconvas, UIconvas,
// loadingcoruotine, show_objectivedailoug, closepickeuptext, pickupMP5AmmoAmmotext) are the
// scenes' own and stay as they are spelt.
//
// Index (and the file each part lives in)
//   class-level fields        _instance, weaponUnlock, BackFromGameplay
//   fields                    in the order the scenes list them
//   life, offer and overlay   UI_Custom.cpp: creation, first frame, counters; show_weapon,
//                             notNowWB_clicked, start_Loading and their sequences
//   result panels             UI_CustomResults.cpp: show_/hide_levelComplete,
//                             show_/hide_levelFailed, the unlock rule; home, restart, restart2,
//                             next, getWB_clicked; rateUsGameplay, notnow_button, gameAds1/2
//   pause and settings        UI_CustomPause.cpp: pauseGameplay, resume, Settings,
//                             ok_setting2, skip
//   messages                  UI_CustomMessages.cpp: Objective1Text..Objective21Text, the
//                             objective dialog, the hint, the thirteen pickup messages
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"
#include "kits/shooter/Weapon.h"

namespace game {

// The class-level _instance, weaponUnlock and BackFromGameplay come from UI_CustomStatics.
class UI_Custom : public rb::Component, public UI_CustomStatics {
public:
    rb::ObjectRef GP_Buttons;
    rb::ObjectRef ObjectiveDailoug;
    rb::ObjectRef LevelComplete;
    rb::ObjectRef LevelFailed;
    rb::ObjectRef PauseDailoug;
    rb::ObjectRef LoadingScreen;
    rb::ObjectRef rateDailoug;
    rb::ObjectRef tutorial;
    rb::ObjectRef weaponUnlockBox;
    rb::ObjectRef Objective1_Text, Objective2_Text, Objective3_Text, Objective4_Text, Objective5_Text,
        Objective6_Text, Objective7_Text, Objective8_Text, Objective9_Text, Objective10_Text, Objective11_Text,
        Objective12_Text, Objective13_Text, Objective14_Text, Objective15_Text, Objective16_Text,
        Objective17_Text, Objective18_Text, Objective19_Text, Objective20_Text, Objective21_Text;
    rb::ObjectRef pickupGrenade, pickupM4Rifle, pickupAK47, pickupMP5, pickupShotgun, pickupForegrip,
        pickupStock, pickupHealth, pickupExtendedMag, pickupShotgunAmmo, pickupAK47Ammo, pickupM4Ammo,
        pickupMP5Ammo;
    rb::ObjectRef hintText;
    std::vector<rb::ObjectRef> levels;  // entry k: the content root of level k
    int32_t selectedLevelPrefs = 0;
    int32_t unlockedLevelPrefs = 0;
    rb::CompRef<rb::Text> gretxt;
    rb::CompRef<rb::Text> cointxt;
    rb::CompRef<rb::Text> levelwin_coins;
    rb::ObjectRef gun3ULBox, gun4ULBox, gun5ULBox, gun6ULBox;
    rb::ObjectRef env1;
    rb::ObjectRef SurvivalLevel;
    rb::CompRef<rb::Weapon> wb;  // the hand grenades: their carried count is the grenade count
    // The survival sky: its top and bottom colours (one colour paints both).
    std::vector<rb::Color> mat;
    rb::ObjectRef light1;
    rb::ObjectRef light2;
    rb::ObjectRef bgsound;
    rb::ObjectRef gameplaySetting;
    rb::ObjectRef hudconvas;
    rb::ObjectRef UIconvas;
    rb::CompRef<rb::Slider> Slider2;

    void awake() override;
    void start() override;
    void update() override;

    // Result panels
    void show_levelComplete();
    void hide_levelComplete();
    void show_levelFailed();
    void hide_levelFailed();
    void hide_GPbuttons();
    void show_GPbuttons();

    // Leaving the level
    void home();
    void restart();
    void restart2();
    void next();
    void getWB_clicked();

    // Pause and settings
    void pauseGameplay();
    void resume();
    void Settings();
    void ok_setting2();
    void skip();

    // Rate-us and cross-promotion
    void rateUsGameplay();
    void notnow_button();
    void gameAds1();
    void gameAds2();

    // Affordable-gun offer and loading overlay
    void show_weapon();
    void notNowWB_clicked();
    void start_Loading();
    rb::Sequence delayshowweapon();
    rb::Sequence loadingcoruotine();

    // Objective messages and dialog. The scenes call Objective1Text ... Objective21Text: each
    // is this one operation for its number, and shows Objective<N>_Text.
    void show_objective(int32_t n);
    void show_objectivedailoug();
    void hide_objectivedailoug();
    rb::Sequence waitObjective();
    void show_hintText();
    void hide_hintText();

    // Pickup messages: each shows its own and hides the other twelve.
    void pickupGrenadetext();
    void pickupM4Rifletext();
    void pickupAK47text();
    void pickupMP5text();
    void pickupShotguntext();
    void pickupForegriptext();
    void pickupStocktext();
    void pickupHealthtext();
    void pickupExtendedMagtext();
    void pickupShotgunAmmotext();
    void pickupAK47Ammotext();
    void pickupM4Ammotext();
    void pickupMP5AmmoAmmotext();
    void closepickeuptext();

    static void describe(rb::ClassBuilder<UI_Custom>& c);

private:
    void show_play_layers();
    void hide_play_layers();
    void apply_unlock_rule();
    void show_pickup(rb::ObjectRef UI_Custom::*message);
    static void describe_messages(rb::ClassBuilder<UI_Custom>& c);  // UI_CustomMessages.cpp
    // The unlock rule raises "Unlock_Level" at most once per level played.
    bool unlock_applied_ = false;
};

}  // namespace game
