// What the scenarios cannot reach: the process-wide fields the HUD leaves behind, the
// advertising requests, the back key where it must not quit, and stored values out of range.
#include <algorithm>
#include <climits>

#include "game/data/Keys.h"
#include "game/frontend/Main_Menu.h"
#include "engine/ui/Gui.h"
#include "tests/common/TempDir.h"
#include "tests/game/frontend/GameFixture.h"

namespace game::test {
namespace {

using rb::Prefs;

class MainMenuTest : public GameTest {
protected:
    // Starts the menu and runs its first frame.
    Main_Menu& open_menu() {
        load("Main_Menu");
        frames(1);
        Main_Menu* m = scene().find_component<Main_Menu>();
        if (!m) throw std::runtime_error("no Main_Menu");
        return *m;
    }
    // Story mode up to level selection.
    Main_Menu& open_level_selection() {
        Main_Menu& m = open_menu();
        m.play();
        m.select_weaponSelection();
        return m;
    }
    // Counts the buttons that can be pressed, since that is how the menu expresses an unlocked
    // level.
    static int unlocked(const Main_Menu& m) {
        int n = 0;
        for (auto& b : m.levels) n += interactable(b);
        return n;
    }
};

TEST_F(MainMenuTest, FirstVisitShowsTheLoadingImageForTenSecondsOfGameTime) {
    Main_Menu& m = open_menu();
    EXPECT_TRUE(active(m.LoadingImage));
    EXPECT_FALSE(active(m.MM));
    // Stops just short of ten seconds; the 0.2 below makes 10.1 and passes the limit.
    seconds(9.9);
    EXPECT_TRUE(active(m.LoadingImage));
    EXPECT_FALSE(active(m.MM));
    seconds(0.2);
    EXPECT_FALSE(active(m.LoadingImage));
    EXPECT_TRUE(active(m.MM));
}

TEST_F(MainMenuTest, BackFromGameplaySkipsTheLoadingImageForGood) {
    // Set before the menu is loaded, because the menu looks at it while starting.
    UI_CustomStatics::BackFromGameplay = 1;
    Main_Menu& m = open_menu();
    EXPECT_FALSE(active(m.LoadingImage));
    EXPECT_TRUE(active(m.MM));
    // No delay is running that could change the panels later.
    m.SettingPanal();
    seconds(11);
    EXPECT_FALSE(active(m.MM));
    EXPECT_FALSE(active(m.LoadingImage));
}

TEST_F(MainMenuTest, WeaponUnlockOpensTheStoreAtOnceAndIsConsumed) {
    UI_CustomStatics::weaponUnlock = 1;
    Main_Menu& m = open_menu();
    EXPECT_TRUE(active(m.weapon_panal));
    EXPECT_FALSE(active(m.MM));
    EXPECT_FALSE(active(m.LoadingImage));
    // The menu clears the request as it serves it; otherwise each later visit would open the store
    // again.
    EXPECT_EQ(UI_CustomStatics::weaponUnlock, 0);
    // Before any home the loading delay still runs and brings the main menu up too.
    seconds(10.1);
    EXPECT_TRUE(active(m.MM));
    EXPECT_TRUE(active(m.weapon_panal));

    // The next visit is an ordinary one.
    Main_Menu& again = open_menu();
    EXPECT_FALSE(active(again.weapon_panal));
    EXPECT_TRUE(active(again.LoadingImage));
}

TEST_F(MainMenuTest, WeaponUnlockAfterHomeShowsOnlyTheStore) {
    // With this field set no loading delay is started, so unlike in the test above the main menu
    // does not join the store later.
    UI_CustomStatics::BackFromGameplay = 1;
    UI_CustomStatics::weaponUnlock = 1;
    Main_Menu& m = open_menu();
    seconds(11);
    EXPECT_TRUE(active(m.weapon_panal));
    EXPECT_FALSE(active(m.MM));
}

TEST_F(MainMenuTest, StartUpMarksGunsOwnedAndDrawsAnIdInRange) {
    Main_Menu& m = open_menu();
    EXPECT_EQ(Prefs::GetInt(keys::gun1), 1);
    EXPECT_EQ(Prefs::GetInt(keys::gun2), 1);
    EXPECT_EQ(m.gun_price->text, "AVAILABLE");
    // The number differs from run to run, so just its range is checked: the lower bound is
    // included, the upper one is not.
    EXPECT_GE(m.TheNumber, 5205114);
    EXPECT_LT(m.TheNumber, 5902116);
    EXPECT_EQ(m.idnumber->require_component<rb::Text>().text, std::to_string(m.TheNumber));
    EXPECT_EQ(rb::Sound::current_music(), "Battle");
    EXPECT_FALSE(active(m.unlockpass));
    ASSERT_FALSE(rb::AdMediation::requests().empty());
    EXPECT_EQ(rb::AdMediation::requests().front(), "initialize");
}

TEST_F(MainMenuTest, StartUpSetsTheTimeScaleBackToOne) {
    // The loading delay counts game time, which stands still at scale 0, so the menu would stay on
    // its loading image if it kept this value.
    rb::Time::set_time_scale(0);
    open_menu();
    EXPECT_EQ(rb::Time::time_scale(), 1.0f);
}

TEST_F(MainMenuTest, ReadOutsFollowTheStoreEveryFrame) {
    struct Case {
        int32_t coins, rank;
        const char *shown_coins, *xp, *ranks;
    };
    // XP is coins divided by 15 in whole numbers: 29 gives 1 and 1499 gives 99. Division drops the
    // fraction towards zero, so -31 gives -2, and the text's own dash makes that "XP--2".
    const Case cases[] = {
        {0, 0, "0", "XP-0", "Ranks CF-0"},
        {29, 10, "29", "XP-1", "Ranks CF-10"},
        {1499, 1, "1499", "XP-99", "Ranks CF-1"},
        {INT32_MAX, 7, "2147483647", "XP-143165576", "Ranks CF-7"},
        {-31, -2, "-31", "XP--2", "Ranks CF--2"},  // a bad store is shown as stored
    };
    Main_Menu& m = open_menu();
    for (const Case& c : cases) {
        Prefs::SetInt(keys::coins, c.coins);
        Prefs::SetInt(keys::rank, c.rank);
        frames(1);
        EXPECT_EQ(m.total_coins->text, c.shown_coins);
        EXPECT_EQ(m.total_xps->text, c.xp);
        EXPECT_EQ(m.total_ranks->text, c.ranks);
    }
}

TEST_F(MainMenuTest, BackKeyQuitsOutsideLevelSelectionOnly) {
    Main_Menu& m = open_level_selection();
    // The key is fed as down once and not released in this test, so from here on the menu's flag
    // alone decides whether a frame quits.
    rb::TouchInput::feed_key("Escape", true);
    frames(3);
    EXPECT_FALSE(rb::Platform::quit_requested());

    // Leaving through the menu button keeps the flag: still no quit.
    m.back_from_LSS();
    frames(3);
    EXPECT_TRUE(active(m.MM));
    EXPECT_FALSE(rb::Platform::quit_requested());

    // This way out does clear the flag, and the key still held down quits on the next frame.
    m.back_levelSelection();
    frames(1);
    EXPECT_TRUE(rb::Platform::quit_requested());
}

TEST_F(MainMenuTest, AdvertisingRequestsOfEachPath) {
    struct Case {
        const char* name;
        void (*act)(Main_Menu&);
        std::vector<std::string> want;
    };
    // Map 1 levels ask for an interstitial and map 2 levels do not. Leaving weapon selection asks
    // for one in survival mode, where play follows at once, but not in story mode, where level
    // selection comes next.
    const Case cases[] = {
        {"map 1 level", [](Main_Menu& m) { m.playLevel(3); }, {"hide_banner", "show_interstitial"}},
        {"map 2 level", [](Main_Menu& m) { m.playLevel2(14); }, {}},
        {"survival",
         [](Main_Menu& m) {
             m.play_survival();
             m.select_weaponSelection();
         },
         {"hide_banner", "show_interstitial"}},
        {"story store",
         [](Main_Menu& m) {
             m.play();
             m.select_weaponSelection();
         },
         {}},
        {"exit panel", [](Main_Menu& m) { m.ExitPanal(); }, {"hide_banner", "show_interstitial"}},
        {"exit", [](Main_Menu& m) { m.yes(); }, {"show_banner bottom smart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main_Menu& m = open_menu();
        // Skips what the menu asked for while starting, so each case lists its own action's
        // requests.
        size_t from = rb::AdMediation::requests().size();
        c.act(m);
        EXPECT_EQ(ad_requests_since(from), c.want);
    }
}

TEST_F(MainMenuTest, YesQuitsThenLogsAndAsksForTheBanner) {
    Main_Menu& m = open_menu();
    m.yes();
    // Quitting is just a request to the platform: the call returns, and the log line after it is
    // still written.
    EXPECT_TRUE(rb::Platform::quit_requested());
    EXPECT_TRUE(logged("I am closed"));
}

TEST_F(MainMenuTest, UnlockRuleUsesTheStoredCountWithinTheButtons) {
    struct Case {
        bool stored;
        int32_t value;
        int want_unlocked;
    };
    // A missing key counts as 1, but a stored 0 stays 0. Negative counts unlock nothing, and
    // counts above 21 unlock the 21 buttons there are.
    const Case cases[] = {
        {false, 0, 1}, {true, 1, 1}, {true, 0, 0}, {true, -5, 0}, {true, 7, 7},
        {true, 21, 21}, {true, 22, 21}, {true, 1'000'000'000, 21}, {true, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Prefs::current().clear();
        if (c.stored) Prefs::SetInt(keys::Unlock_Level, c.value);
        rb::Log::clear();
        Main_Menu& m = open_level_selection();
        int32_t read = c.stored ? c.value : 1;
        // The field and the log keep the number as read: a stored 22 unlocks 21 buttons but is
        // still reported as 22.
        EXPECT_EQ(m.unlockLevelPrefs, read);
        EXPECT_TRUE(logged("Unlocked Levels : " + std::to_string(read)));
        EXPECT_EQ(unlocked(m), c.want_unlocked);
        // Image k covers level k + 1. With 7 unlocked, images 0 to 6 are hidden and those from 7
        // on are shown.
        for (size_t k = 0; k < m.lockedImages.size(); ++k)
            EXPECT_EQ(m.lockedImages[k]->active_self(), static_cast<int>(k) >= c.want_unlocked) << k;
        EXPECT_TRUE(active(m.LSS));
        EXPECT_TRUE(m.inLevelSelection);
        EXPECT_FALSE(any_error());
    }
}

TEST_F(MainMenuTest, UnlockLevelsUnlocksEveryButtonAndSaves) {
    Main_Menu& m = open_level_selection();
    // The store has no count yet, so this goes from 1 unlocked level to 21.
    m.UnlockLevels();
    EXPECT_EQ(unlocked(m), 21);
    EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), 21);
    EXPECT_TRUE(active(m.unlockpass));
    EXPECT_FALSE(active(m.unlockAllLevels));
    m.okunlockpass();
    EXPECT_FALSE(active(m.unlockpass));
}

TEST_F(MainMenuTest, LevelButtonsLogWriteAndLoadTheirMap) {
    struct Case {
        int32_t level;
        const char* scene;
    };
    // One level from each map: up to 12 goes through playLevel() to the first scene, the rest
    // through playLevel2() to the second.
    for (Case c : {Case{7, "GamePlay"}, Case{16, "GamePlay2"}}) {
        SCOPED_TRACE(c.level);
        Main_Menu& m = open_menu();
        if (c.level <= 12)
            m.playLevel(c.level);
        else
            m.playLevel2(c.level);
        EXPECT_TRUE(logged("value of i :" + std::to_string(c.level)));
        EXPECT_EQ(Prefs::GetInt(keys::Selected_Level), c.level);
        EXPECT_TRUE(wait_scene("LoadScreen", 5));
        EXPECT_TRUE(wait_scene(c.scene));
    }
}

TEST_F(MainMenuTest, SurvivalModeOutlivesTheMenuScene) {
    // A value to recognise: survival mode has no level of its own and must leave the stored choice
    // alone.
    Prefs::SetInt(keys::Selected_Level, 5);
    Main_Menu& m = open_menu();
    m.play_survival();
    EXPECT_EQ(Main_Menu::survivalMode, 1);
    m.nextBtn_clicked();  // gun 2, owned since the menu's creation
    m.select_weaponSelection();
    EXPECT_EQ(Prefs::GetInt(keys::weapon_numbers), 2);
    ASSERT_TRUE(wait_scene("GamePlay"));
    // The field is static, so it keeps its value after the menu object is gone and the game scene
    // can read it.
    EXPECT_EQ(Main_Menu::survivalMode, 1);
    EXPECT_EQ(Prefs::GetInt(keys::Selected_Level), 5);

    Main_Menu& again = open_menu();
    // A new menu does not reset the mode by itself in this test's path; after entering the store
    // it reads 0.
    again.store();
    EXPECT_EQ(Main_Menu::survivalMode, 0);
}

TEST_F(MainMenuTest, PurchaseAtTheLimitsOfTheBalance) {
    struct Case {
        int32_t coins;
        bool bought;
        int32_t left;
    };
    // The exact price is enough and leaves 0; one coin less buys nothing. A negative balance must
    // fail the comparison, not pass as a huge number.
    const Case cases[] = {{2500, true, 0}, {2499, false, 2499}, {INT32_MAX, true, INT32_MAX - 2500}, {-1, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // Gun 3 bought in an earlier case would still be owned and show no price.
        Prefs::current().clear();
        Prefs::SetInt(keys::coins, c.coins);
        Main_Menu& m = open_menu();
        m.store();
        m.nextBtn_clicked();
        m.nextBtn_clicked();  // gun 3, 2500 coins
        ASSERT_EQ(m.gun_price->text, "2500");
        m.buyGun_clicked();
        EXPECT_EQ(Prefs::GetInt(keys::coins), c.left);
        EXPECT_EQ(Prefs::GetInt(keys::gun3), c.bought ? 1 : 0);
        // A refused purchase opens the notice and leaves price and buy button in place; a
        // successful one removes the button and allows the gun to be selected.
        EXPECT_EQ(active(m.PriceLessBox), !c.bought);
        EXPECT_EQ(m.gun_price->text, c.bought ? "AVAILABLE" : "2500");
        EXPECT_EQ(active(m.buyBtn), !c.bought);
        EXPECT_EQ(interactable(m.selectBtn), c.bought);
    }
}

TEST_F(MainMenuTest, GunNumbersOutsideTheTableChangeNothing) {
    // Enough for gun 3 many times over, so an unchanged balance comes from the refused number and
    // not from a lack of coins.
    Prefs::SetInt(keys::coins, 100000);
    for (int32_t bad : {0, -3, 7, 42}) {
        SCOPED_TRACE(bad);
        Main_Menu& m = open_menu();
        m.store();
        // Written straight into the field. 0 and 7 lie just outside 1 to 6; the store has to
        // survive buying and moving on from there without an error.
        m.gun_no = bad;
        m.buyGun_clicked();
        EXPECT_EQ(Prefs::GetInt(keys::coins), 100000);
        EXPECT_FALSE(active(m.PriceLessBox));
        m.nextBtn_clicked();
        m.prevBtn_clicked();
        EXPECT_FALSE(any_error());
    }
}

TEST_F(MainMenuTest, VolumeSliderSetsTheLevelButNeverUndoesAMute) {
    // Stored before the menu opens, so the game starts muted.
    Prefs::SetInt(keys::muted, 1);
    Main_Menu& m = open_menu();
    m.SettingPanal();
    frames(1);
    EXPECT_TRUE(rb::Sound::muted());
    m.s1->set_value(0.3f);
    frames(2);
    // Volume and mute are kept apart: the slider's value is taken over, yet the sound stays off
    // until it is unmuted.
    EXPECT_FLOAT_EQ(rb::Sound::master_volume(), 0.3f);
    EXPECT_TRUE(rb::Sound::muted());
}

// A second copy of the game on a folder whose store a running copy holds: the player sees
// on the menu, not only in the log, that nothing of this run is saved. The first copy's own
// menu shows no such notice.
class SecondCopyTest : public GameTest {
protected:
    // The folder must be taken before the program opens its own store. The test framework
    // constructs the fixture before it calls SetUp(), so the constructor is early enough.
    SecondCopyTest() {
        data_dir_ = (tmp_.path() / "data").string();
        first_copy_ = rb::PrefsStore::open(data_dir_);
    }
    // How many labels of the last frame read TEXT.
    static long drawn(const std::string& text) {
        const auto& items = rb::headless_gui().items();
        // The recorder keeps the items of the last frame, so a notice drawn twice in one frame
        // would count as 2.
        return std::count_if(items.begin(), items.end(), [&](const rb::RecordingGui::Item& i) {
            return i.kind == rb::RecordingGui::Item::label && i.text == text;
        });
    }
    // Declared before the store, so it is destroyed after it: the folder is still there when the
    // store closes.
    rb::test::TempDir tmp_{"rb-second-copy"};
    std::unique_ptr<rb::PrefsStore> first_copy_;
};

TEST_F(SecondCopyTest, TheMenuSaysThatProgressIsNotSaved) {
    const std::string notice = "Another copy of the game is running: progress in this one is not saved.";
    // An empty path marks a store without a file, which the program falls back to when the folder
    // is held.
    ASSERT_TRUE(program_->prefs().path().empty()) << "the second copy plays from memory";
    // Sets the recording interface before the start, so that drawn() has labels to count.
    rb::Engine::get().set_gui(&rb::headless_gui());
    program_->start();
    frames(2);
    EXPECT_EQ(drawn(notice), 1) << "drawn once a frame";
    load("GamePlay");
    frames(2);
    EXPECT_EQ(drawn(notice), 1) << "on every screen";

    // The first copy, alone on its folder again, says nothing.
    TearDown();
    first_copy_.reset();
    SetUp();
    ASSERT_FALSE(program_->prefs().path().empty());
    // SetUp() has made a new program, so the recorder is set again before that one starts.
    rb::Engine::get().set_gui(&rb::headless_gui());
    program_->start();
    frames(2);
    EXPECT_EQ(drawn(notice), 0);
}

}  // namespace
}  // namespace game::test
