// The HUD controller: level content on creation, the unlock rule (at most once a level),
// the map of the next level, the advertising around leaving and pausing, the
// affordable-gun offer, the survival set-up and the message families.
#include "game/data/Keys.h"
#include "game/level/UI_Custom.h"
#include "tests/game/level/LevelFixture.h"

namespace game::test {
namespace {

using rb::Prefs;

// The tests set preferences first, create the controller by loading a scene, then call its
// operations directly or by name and check panels, preferences, sounds and ad requests.
class UI_CustomTest : public LevelTest {
protected:
    // Preferences that matter at creation must be set before this call, because loading creates
    // the controller and the frame lets it run. The levels argument is the scene's list of level
    // roots, empty unless given. The returned reference belongs to this scene and must not be used
    // after another load.
    UI_Custom& hud(const std::string& levels = "[]") {
        load_text(gameplay_scene("", levels));
        frames(1);
        return first<UI_Custom>();
    }
};

// The two preferences before the level is completed, and the unlocked level expected afterwards.
struct UnlockCase {
    int selected, unlocked, after;
};

TEST_F(UI_CustomTest, UnlockRuleRaisesOnceWhenTheHighestUnlockedLevelWasPlayed) {
    // The unlocked level rises by one when it equals the level played: 7 and 7 give 8. Replaying
    // an older level (5 with 7 unlocked) or playing one beyond it (8 with 7) changes nothing. 42
    // is the ceiling: 41 still rises to 42, but 42 stays.
    const UnlockCase cases[] = {{7, 7, 8}, {5, 7, 7}, {1, 1, 2}, {21, 21, 22}, {41, 41, 42}, {42, 42, 42}, {8, 7, 7}};
    bool first_case = true;
    for (const UnlockCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.selected) + ", unlocked " + std::to_string(c.unlocked));
        if (!first_case) {
            // Each later row gets a fresh fixture, so the preferences and the once-a-level state
            // of the row before do not leak in. The first row skips this because the test
            // framework has already run SetUp.
            TearDown();
            SetUp();
        }
        first_case = false;
        Prefs::SetInt(keys::Selected_Level, c.selected);
        Prefs::SetInt(keys::Unlock_Level, c.unlocked);
        UI_Custom& h = hud();
        // Every path to the panel in one level: a second mission trigger, the rate dialog's
        // two buttons after the panel.
        h.show_levelComplete();
        EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), c.after);
        h.show_levelComplete();
        h.notnow_button();
        h.rateUsGameplay();
        // For the 7 and 7 row this is still 8: four calls that end at the panel count as one
        // completion.
        EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), c.after);
        EXPECT_TRUE(h.LevelComplete->active_self());
    }
}

TEST_F(UI_CustomTest, NotNowAloneAppliesTheRuleToo) {
    Prefs::SetInt(keys::Selected_Level, 3);
    Prefs::SetInt(keys::Unlock_Level, 3);
    UI_Custom& h = hud();
    // Opened by hand, so that the button has a dialog to close; show_levelComplete has not been
    // called in this test.
    h.rateDailoug->set_active(true);
    h.notnow_button();
    EXPECT_FALSE(h.rateDailoug->active_self());
    EXPECT_TRUE(h.LevelComplete->active_self());
    EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), 4);
    // A second press must not raise 4 to 5.
    h.notnow_button();
    EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), 4);
}

TEST_F(UI_CustomTest, LevelCompleteShowsTheBalanceAndHidesPlay) {
    Prefs::SetInt(keys::coins, 1234);
    UI_Custom& h = hud();
    h.ObjectiveDailoug->set_active(true);
    h.show_levelComplete();
    EXPECT_EQ(h.levelwin_coins->text, "$1234");
    EXPECT_TRUE(h.LevelComplete->active_self());
    // The list holds addresses of the controller's own references, hence the double dereference
    // below.
    for (auto* o : {&h.GP_Buttons, &h.hudconvas, &h.UIconvas, &h.bgsound, &h.ObjectiveDailoug})
        EXPECT_FALSE((*o)->active_self());
    // The panel displays the balance and does not pay anything into it.
    EXPECT_EQ(Prefs::GetInt(keys::coins), 1234);
    h.hide_levelComplete();
    EXPECT_FALSE(h.LevelComplete->active_self());
    EXPECT_TRUE(h.GP_Buttons->active_self() && h.hudconvas->active_self() && h.UIconvas->active_self());
}

TEST_F(UI_CustomTest, LevelWithoutContentRootShowsNothingAndStillHidesSurvival) {
    // The list is indexed by level number from zero: A is entry 0 and B entry 1. With no
    // preference set the controller uses 1, so B stays on.
    load_text(gameplay_scene("  - {name: A, active: false}\n  - {name: B}\n", "[/A, /B]"));
    frames(1);
    EXPECT_FALSE(at("/A").active_self());
    EXPECT_TRUE(at("/B").active_self());  // Selected_Level absent reads 1 for the HUD
    // 0 is a real entry and keeps A. 2 is one past the end of the two-entry list, 30 is far past
    // it and -4 lies before it; with those, both roots are switched off.
    for (int level : {0, 2, 30, -4}) {
        TearDown();
        SetUp();
        Prefs::SetInt(keys::Selected_Level, level);
        load_text(gameplay_scene("  - {name: A}\n  - {name: B}\n", "[/A, /B]"));
        frames(1);
        EXPECT_EQ(at("/A").active_self(), level == 0);
        EXPECT_FALSE(at("/B").active_self());
        EXPECT_FALSE(at("/SurvivalLevel").active_self());
        // The number is kept as stored, not clamped to the list.
        EXPECT_EQ(first<UI_Custom>().selectedLevelPrefs, level);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(UI_CustomTest, SurvivalSetUp) {
    // The mode is a static, set before loading because the controller chooses between story and
    // survival when it is created.
    Main_MenuStatics::survivalMode = 1;
    Prefs::SetInt(keys::Selected_Level, 4);
    // /A is repeated so that entry 4 exists. If the story path ran for level 4 it would switch /A
    // on, so /A staying off shows that the path was skipped.
    load_text(gameplay_scene("  - {name: A, active: false}\n", "[/A, /A, /A, /A, /A]"));
    frames(1);
    UI_Custom& h = first<UI_Custom>();
    EXPECT_TRUE(at("/SurvivalLevel").active_self());
    EXPECT_TRUE(at("/env1").active_self());
    EXPECT_FALSE(at("/light1").active_self());
    EXPECT_FALSE(at("/bgsound").active_self());
    EXPECT_TRUE(at("/light2").active_self());
    EXPECT_FALSE(at("/A").active_self());  // story content stays as the scene has it
    // Survival leaves both numbers at 0 although the preference says 4, and the log line for the
    // selected level is not written either.
    EXPECT_EQ(h.selectedLevelPrefs, 0);
    EXPECT_EQ(h.unlockedLevelPrefs, 0);
    EXPECT_NEAR(scene().render.sky_top.r, 0.1f, 1e-6);
    EXPECT_NEAR(scene().render.sky_bottom.b, 0.6f, 1e-6);
    EXPECT_FALSE(logged("SelectedPlayerPref is: 4"));
}

TEST_F(UI_CustomTest, CreationInitialisesAdsAndStopsTheMusic) {
    // Music has to be playing first, or the check that creation stops it would prove nothing.
    rb::Sound::play_music("Battle");
    Prefs::SetInt(keys::Selected_Level, 6);
    hud();
    EXPECT_EQ(rb::Sound::current_music(), "");
    EXPECT_TRUE(rb::AdMediation::initialized());
    EXPECT_TRUE(logged("SelectedPlayerPref is: 6"));
}

// A balance, the guns already bought and the number of the gun whose picture should be on.
struct OfferCase {
    int coins;
    std::vector<int> owned;
    int offered;  // 0: none
};

TEST_F(UI_CustomTest, AffordableGunOffer) {
    // The offer is the lowest-numbered gun not owned that the coins can pay for. Gun 3 needs 2500,
    // so 2499 offers nothing. With 3000 coins and gun 3 owned, gun 4 is too dear. With 9000 and
    // just gun 4 owned, the offer goes back to 3, and owning all four ends it.
    const OfferCase cases[] = {
        {3000, {}, 3}, {3000, {3}, 0}, {2500, {}, 3}, {2499, {}, 0}, {4500, {3, 4}, 5},
        {9000, {3, 4, 5, 6}, 0}, {5500, {3, 4, 5}, 6}, {9000, {4}, 3},
    };
    bool first_case = true;
    for (const OfferCase& c : cases) {
        SCOPED_TRACE("coins " + std::to_string(c.coins) + ", offered " + std::to_string(c.offered));
        if (!first_case) {
            TearDown();
            SetUp();
        }
        first_case = false;
        Prefs::SetInt(keys::coins, c.coins);
        for (int g : c.owned) Prefs::SetInt(keys::gun_key(g), 1);
        UI_Custom& h = hud();
        // Ordered by gun number, so gun g is at index g - 3.
        rb::ObjectRef pictures[] = {h.gun3ULBox, h.gun4ULBox, h.gun5ULBox, h.gun6ULBox};
        for (int g = 3; g <= 6; ++g) EXPECT_EQ(pictures[g - 3]->active_self(), g == c.offered) << "gun " << g;
        // The picture is chosen right away, but the box that holds it opens after two seconds:
        // still closed at 1.9 s, open at 2.1 s when there is an offer.
        seconds(1.9);
        EXPECT_FALSE(h.weaponUnlockBox->active_self());
        seconds(0.2);
        EXPECT_EQ(h.weaponUnlockBox->active_self(), c.offered != 0);
    }
}

TEST_F(UI_CustomTest, OfferButtons) {
    UI_Custom& h = hud();
    // Called directly, this starts the same two-second delay before the box opens.
    h.show_weapon();
    seconds(2.1);
    EXPECT_TRUE(h.weaponUnlockBox->active_self());
    h.notNowWB_clicked();
    EXPECT_FALSE(h.weaponUnlockBox->active_self());
    // The button's operation works with the box already closed. It leaves its request in a static,
    // which outlives the scene change to the main menu.
    h.getWB_clicked();
    EXPECT_EQ(UI_Custom::weaponUnlock, 1);
    EXPECT_TRUE(wait_scene("Main_Menu"));
}

// Every way out of a level, with its sound, the scene it loads and the ads around it.
struct LeaveCase {
    const char* scene;    // the gameplay scene played
    int selected;
    // A pointer to the controller's operation, so one loop can drive all the ways out.
    void (UI_Custom::*op)();
    const char* sound;    // "" for none
    const char* loads;
    int selected_after;
};

TEST_F(UI_CustomTest, LeavingTheLevel) {
    // next adds one to the selected level and picks the scene from the new number: 12 becomes 13,
    // which is in GamePlay2, while 2 is still in GamePlay. From 21 it goes to the main menu and
    // leaves the number alone. The restarts and home keep the number too.
    const LeaveCase cases[] = {
        {"GamePlay", 1, &UI_Custom::next, "", "GamePlay", 2},
        {"GamePlay", 12, &UI_Custom::next, "", "GamePlay2", 13},
        {"GamePlay2", 20, &UI_Custom::next, "", "GamePlay2", 21},
        {"GamePlay2", 21, &UI_Custom::next, "", "Main_Menu", 21},
        {"GamePlay", 4, &UI_Custom::restart, "Button1", "GamePlay", 4},
        {"GamePlay2", 15, &UI_Custom::restart2, "Button1", "GamePlay2", 15},
        {"GamePlay", 4, &UI_Custom::home, "Button1", "Main_Menu", 4},
    };
    bool first_case = true;
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " level " + std::to_string(c.selected) + " -> " + c.loads);
        if (!first_case) {
            TearDown();
            SetUp();
        }
        first_case = false;
        Prefs::SetInt(keys::Selected_Level, c.selected);
        Prefs::SetInt(keys::Unlock_Level, 21);
        load(c.scene);
        frames(2);
        UI_Custom& h = first<UI_Custom>();
        // Ad requests are compared from this count on, so those made while the level was loading
        // do not matter.
        size_t ads = rb::AdMediation::requests().size();
        // Drops the sounds of loading, so the first one in the list is the one the operation
        // plays.
        rb::Sound::clear_played();
        (h.*c.op)();
        // Both requests are made inside the call, before another frame runs, and the banner is
        // hidden before the interstitial is asked for.
        EXPECT_EQ(ad_requests_since(ads), (std::vector<std::string>{"hide_banner", "show_interstitial"}));
        if (*c.sound) {
            // Stops the test here if nothing was played, because front() on an empty list is
            // undefined.
            ASSERT_FALSE(rb::Sound::played().empty());
            EXPECT_EQ(rb::Sound::played().front(), c.sound);
        } else {
            EXPECT_TRUE(rb::Sound::played().empty());
        }
        // home alone sets this flag; after next or either restart it must read 0.
        EXPECT_EQ(UI_Custom::BackFromGameplay, c.op == &UI_Custom::home ? 1 : 0);
        // The target is not entered directly: one frame later the loading scene is current, and
        // the wait below runs through it.
        frames(1);
        EXPECT_EQ(scene_name(), "LoadScreen");
        EXPECT_TRUE(wait_scene(c.loads)) << scene_name();
        EXPECT_EQ(Prefs::GetInt(keys::Selected_Level), c.selected_after);
        // Back in gameplay, the new controller must have switched on the root of the level now
        // selected, which ties the stored number to the scene that was loaded.
        if (std::string(c.loads) != "Main_Menu") {
            frames(2);
            EXPECT_TRUE(active("/Levels/Level" + std::to_string(c.selected_after)));
        }
    }
}

TEST_F(UI_CustomTest, PauseAndSettingsFreezeAndFree) {
    UI_Custom& h = hud();
    size_t ads = rb::AdMediation::requests().size();
    h.pauseGameplay();
    EXPECT_EQ(rb::Time::time_scale(), 0);
    EXPECT_TRUE(h.PauseDailoug->active_self());
    EXPECT_FALSE(h.GP_Buttons->active_self() || h.hudconvas->active_self() || h.UIconvas->active_self());
    h.resume();
    EXPECT_EQ(rb::Time::time_scale(), 1);
    EXPECT_FALSE(h.PauseDailoug->active_self());
    EXPECT_TRUE(h.GP_Buttons->active_self() && h.hudconvas->active_self() && h.UIconvas->active_self());
    // One pause and one resume cost exactly these two requests. The count is compared before
    // Settings is opened, so that dialog's requests are not part of it.
    EXPECT_EQ(ad_requests_since(ads), (std::vector<std::string>{"hide_banner", "show_banner top smart"}));
    h.Settings();
    EXPECT_EQ(rb::Time::time_scale(), 0);
    EXPECT_TRUE(h.gameplaySetting->active_self());
    h.ok_setting2();
    EXPECT_EQ(rb::Time::time_scale(), 1);
    EXPECT_FALSE(h.gameplaySetting->active_self());
    // Freezes time and opens the tutorial by hand, the state that skip has to undo in both parts.
    rb::Time::set_time_scale(0);
    h.tutorial->set_active(true);
    h.skip();
    EXPECT_EQ(rb::Time::time_scale(), 1);
    EXPECT_FALSE(h.tutorial->active_self());
}

TEST_F(UI_CustomTest, CountersAndVolumeEveryFrame) {
    Prefs::SetInt(keys::coins, 77);
    UI_Custom& h = hud();
    EXPECT_EQ(h.cointxt->text, "77");
    h.wb->carried = 3;  // the player's hand grenades
    // The slider and the coins change after the first frame, so the next one must carry both
    // through to the volume and the text.
    h.Slider2->set_value(0.25f);
    Prefs::SetInt(keys::coins, 80);
    frames(1);
    EXPECT_EQ(h.gretxt->text, "3");
    EXPECT_EQ(h.cointxt->text, "80");
    EXPECT_NEAR(rb::Sound::master_volume(), 0.25f, 1e-6);
}

// Through the operations as the scene binds them, by name.
TEST_F(UI_CustomTest, PickupMessagesShowOneAtATime) {
    UI_Custom& h = hud();
    // Pairs an operation's name with the message it should show. Names are looked up at run time,
    // so a misspelt one would compile; "pickupMP5AmmoAmmotext" is the spelling that is bound.
    const std::pair<const char*, rb::ObjectRef UI_Custom::*> pickups[] = {
        {"pickupGrenadetext", &UI_Custom::pickupGrenade},
        {"pickupM4Rifletext", &UI_Custom::pickupM4Rifle},
        {"pickupAK47text", &UI_Custom::pickupAK47},
        {"pickupMP5text", &UI_Custom::pickupMP5},
        {"pickupShotguntext", &UI_Custom::pickupShotgun},
        {"pickupForegriptext", &UI_Custom::pickupForegrip},
        {"pickupStocktext", &UI_Custom::pickupStock},
        {"pickupHealthtext", &UI_Custom::pickupHealth},
        {"pickupExtendedMagtext", &UI_Custom::pickupExtendedMag},
        {"pickupShotgunAmmotext", &UI_Custom::pickupShotgunAmmo},
        {"pickupAK47Ammotext", &UI_Custom::pickupAK47Ammo},
        {"pickupM4Ammotext", &UI_Custom::pickupM4Ammo},
        {"pickupMP5AmmoAmmotext", &UI_Custom::pickupMP5Ammo},
    };
    for (const auto& [op, shown] : pickups) {
        rb::invoke_operation(h, op, {});
        rb::invoke_operation(h, op, {});  // twice in a row: still the one message
        // Checks the whole family after each operation: its own message is on and the one shown
        // before it has been switched off.
        for (const auto& [other, message] : pickups)
            EXPECT_EQ((h.*message)->active_self(), message == shown) << op << " / " << other;
    }
    // The second call finds no message showing and must leave it that way.
    rb::invoke_operation(h, "closepickeuptext", {});
    rb::invoke_operation(h, "closepickeuptext", {});
    for (const auto& [op, message] : pickups) EXPECT_FALSE((h.*message)->active_self()) << op;
}

TEST_F(UI_CustomTest, ObjectiveMessagesStayOn) {
    UI_Custom& h = hud();
    for (int k = 1; k <= 21; ++k) {
        const std::string n = std::to_string(k);
        rb::GameObject& msg = at("/HUD/ObjectiveDailoug/Objective" + n + "_Text");
        // Still off although the earlier objectives have been shown, so an operation switches on
        // its own message and not a later one.
        EXPECT_FALSE(msg.active_self());
        rb::invoke_operation(h, "Objective" + n + "Text", {});
        EXPECT_TRUE(msg.active_self()) << k;
    }
    EXPECT_TRUE(h.Objective1_Text->active_self());  // nothing switches one off again
}

TEST_F(UI_CustomTest, LoadingOverlayForThreeSecondsOfGameTime) {
    UI_Custom& h = hud();
    h.start_Loading();
    EXPECT_TRUE(h.LoadingScreen->active_self());
    EXPECT_FALSE(h.GP_Buttons->active_self() || h.hudconvas->active_self() || h.UIconvas->active_self());
    rb::Time::set_time_scale(0);
    // Longer than the whole three seconds, so an overlay timed by real time would have closed
    // during the pause.
    seconds(5);
    EXPECT_TRUE(h.LoadingScreen->active_self());
    rb::Time::set_time_scale(1);
    // 2.9 s and then 0.2 s bracket the three seconds. The paused time before counts for nothing.
    seconds(2.9);
    EXPECT_TRUE(h.LoadingScreen->active_self());
    seconds(0.2);
    EXPECT_FALSE(h.LoadingScreen->active_self());
    EXPECT_TRUE(h.GP_Buttons->active_self() && h.hudconvas->active_self() && h.UIconvas->active_self());
}

}  // namespace
}  // namespace game::test
