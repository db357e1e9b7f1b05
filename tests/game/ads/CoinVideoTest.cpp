// The main menu's coin reward video: 50 coins for a video watched to the end, nothing else.
#include <climits>

#include "game/data/Keys.h"
#include "game/frontend/Main_Menu.h"
#include "tests/game/ads/AdsFixture.h"

namespace game::test {
namespace {

using rb::AdMediation;
using rb::Prefs;

// Drives the real menu through its video button's handlers; the test ads hold each request until
// frames run, so the time between press and answer can be checked.
class CoinVideoTest : public AdsTest {
protected:
    Main_Menu& open_menu() {
        load("Main_Menu");
        frames(1);
        return first<Main_Menu>();
    }
    static bool panel_open(const Main_Menu& m) { return m.reward_panal->active_self(); }
};

TEST_F(CoinVideoTest, AWatchedVideoPaysFiftyAndSavesAndThePanelWaitsForOk) {
    Prefs::SetInt(keys::coins, 120);
    Main_Menu& m = open_menu();
    const size_t asked = AdMediation::requests().size();
    const size_t sounds = rb::Sound::played().size();
    m.Rewarded_100Coins();
    // The press itself only sends the request: sound and panel are compared before any frame has
    // run.
    EXPECT_EQ(since(AdMediation::requests(), asked), (std::vector<std::string>{"show_rewarded_video"}));
    EXPECT_EQ(rb::Sound::played().size(), sounds);
    EXPECT_FALSE(panel_open(m));
    settle();
    EXPECT_EQ(Prefs::GetInt(keys::coins), 170);
    EXPECT_EQ(saved_int(keys::coins), 170);
    EXPECT_EQ(count_logged("coins added"), 1u);
    EXPECT_TRUE(panel_open(m));
    // 600 more frames show that the panel has no timer and that the same video is not paid twice:
    // 120 + 50 stays 170.
    frames(600);
    EXPECT_TRUE(panel_open(m));
    EXPECT_EQ(Prefs::GetInt(keys::coins), 170);
    m.reward_ok();
    EXPECT_FALSE(panel_open(m));
    EXPECT_EQ(rb::Sound::played().back(), "Button");
}

TEST_F(CoinVideoTest, AnInterruptedVideoPaysNothing) {
    for (rb::AdAnswer answer : {rb::AdAnswer::skip, rb::AdAnswer::fail}) {
        SCOPED_TRACE(answer == rb::AdAnswer::skip ? "skip" : "fail");
        rb::Log::clear();
        Prefs::SetInt(keys::coins, 30);
        Main_Menu& m = open_menu();
        // The menu's own start-up requests must be answered first, or one of them could take the
        // answer queued for the video.
        settle();
        rb::TestAds::next(answer);
        m.Rewarded_100Coins();
        settle();
        EXPECT_EQ(Prefs::GetInt(keys::coins), 30);
        EXPECT_FALSE(panel_open(m));
        EXPECT_FALSE(logged("coins added"));
    }
}

TEST_F(CoinVideoTest, ABalanceAtTheLimitStaysThere) {
    Prefs::SetInt(keys::coins, INT32_MAX - 10);
    Main_Menu& m = open_menu();
    // Calls the completion handler directly, with no video. INT32_MAX - 10 + 50 would overflow, so
    // the sum must stop at INT32_MAX.
    m.CompleteMethod(true);
    EXPECT_EQ(Prefs::GetInt(keys::coins), INT32_MAX);
}

TEST_F(CoinVideoTest, AMenuThatHasGoneIsNotPaid) {
    Main_Menu& m = open_menu();
    m.Rewarded_100Coins();
    // The menu goes while its video is unanswered. The answer that settle() brings must find
    // nobody to pay, so the coins key is not even created.
    load("LoadScreen");
    settle();
    EXPECT_FALSE(Prefs::HasKey(keys::coins));
    EXPECT_FALSE(logged("coins added"));
}

TEST_F(CoinVideoTest, TheSceneWiresTheFreeCoinsAndOkButtons) {
    Main_Menu& m = open_menu();
    frames(600);  // past the loading image
    ASSERT_TRUE(at("/Canvas/MM/FreeCoinsButton").require_component<rb::Button>().click());
    settle();
    // The store had no coins key, so the balance starts from 0.
    EXPECT_EQ(Prefs::GetInt(keys::coins), 50);
    ASSERT_TRUE(at("/Canvas/reward_panal/Box/OkButton").require_component<rb::Button>().click());
    EXPECT_FALSE(panel_open(m));
    EXPECT_FALSE(any_error());
}

}  // namespace
}  // namespace game::test
