// The ad network's start-up component and the two banner components, each in a scene of its
// own so that nothing else asks for ads.
#include "game/ads/kavelsdk.h"
#include "tests/game/ads/AdsFixture.h"

namespace game::test {
namespace {

using rb::AdMediation;
using rb::AdNetwork;

class StartUpTest : public AdsTest {};

TEST_F(StartUpTest, TheNetworkStartsOnCreationAndLogsItsAnswer) {
    struct Case {
        rb::AdAnswer answer;
        const char* line;
    };
    for (Case c : {Case{rb::AdAnswer::complete, "Kavel Ads initialization complete."},
                   Case{rb::AdAnswer::fail,
                        "Kavel Ads Initialization Failed: INTERNAL_ERROR - test ads: initialization failed"}}) {
        SCOPED_TRACE(c.line);
        rb::Log::clear();
        rb::TestAds::reset();
        // Queued before the scene is loaded, because the component asks for the start as soon as
        // it is created.
        rb::TestAds::next(c.answer);
        load_text("objects:\n  - {name: Ads, components: [{class: kavelsdk}]}\n");
        // No frame has run yet, so the request comes from creation and not from a first frame.
        EXPECT_EQ(AdNetwork::requests(), (std::vector<std::string>{"initialize ridgeback-android"}));
        settle();
        EXPECT_EQ(count_logged(c.line), 1u);
        frames(120);
        EXPECT_EQ(AdNetwork::requests().size(), 1u);  // nothing is retried
        EXPECT_TRUE(AdMediation::requests().empty());
    }
}

TEST_F(StartUpTest, SettingsGiveTheStartValuesAndTheSceneMayOverrideThem) {
    struct Case {
        const char* test_mode;  // the setting; nullptr: absent
        bool want;
        bool warns;
    };
    // Of these values only "false" turns test ads off. A missing setting means test ads without a
    // warning; an unknown word means test ads with one.
    for (Case c :
         {Case{"true", true, false}, Case{"false", false, false}, Case{nullptr, true, false}, Case{"off", true, true}}) {
        SCOPED_TRACE(c.test_mode ? c.test_mode : "absent");
        rb::Log::clear();
        // Drops the test mode set by the previous case, without which the absent case would not be
        // absent.
        rb::Platform::reset();
        set_setting("ads.android_game_id", "and-1");
        set_setting("ads.ios_game_id", "ios-1");
        if (c.test_mode) set_setting("ads.test_mode", c.test_mode);
        // Made directly, without a scene, so the fields hold what the constructor took from the
        // settings.
        kavelsdk sdk;
        EXPECT_EQ(sdk._androidGameId, "and-1");
        EXPECT_EQ(sdk._iOsGameId, "ios-1");
        EXPECT_EQ(sdk._testMode, c.want);
        EXPECT_TRUE(sdk._enablePerPlacementMode);
        EXPECT_EQ(logged("settings: ads.test_mode: expected true or false, got \"off\"; asking for test ads"), c.warns);
    }

    rb::TestAds::reset();
    rb::Platform::set_current("IPhonePlayer");
    // The last case leaves ios-1 and "off" in the settings, which alone would give ios-1 and true.
    // The scene's values are applied after construction and win.
    load_text("objects:\n  - name: Ads\n    components: [{class: kavelsdk, _iOsGameId: scene-ios, _testMode: false}]\n");
    const kavelsdk& sdk = first<kavelsdk>();
    EXPECT_EQ(sdk._gameId, "scene-ios");
    EXPECT_FALSE(sdk._testMode);
    EXPECT_EQ(AdNetwork::requests(), (std::vector<std::string>{"initialize scene-ios"}));
}

TEST_F(StartUpTest, AMissingGameIdIsReported) {
    // Takes away the game identifiers, so the component finds none for its platform and names the
    // setting to fill in.
    rb::Platform::reset();
    load_text("objects:\n  - {name: Ads, components: [{class: kavelsdk}]}\n");
    EXPECT_TRUE(logged("kavelsdk: no ad-network game identifier for Android (build setting ads.android_game_id)"));
}

TEST_F(StartUpTest, BannersAskAtTheirMoments) {
    load_text("objects:\n  - {name: Bottom, components: [{class: banner}]}\n");
    // The start is requested on creation, the banner itself on the first frame.
    EXPECT_EQ(AdMediation::requests(), (std::vector<std::string>{"initialize"}));
    frames(1);
    EXPECT_EQ(AdMediation::requests(), (std::vector<std::string>{"initialize", "show_banner bottom smart"}));
    EXPECT_TRUE(AdMediation::banner_visible());
    frames(60);
    EXPECT_EQ(AdMediation::requests().size(), 2u);  // nothing per frame

    // Without this the first banner's requests and its started mediation would still show in the
    // checks on bannertop.
    rb::TestAds::reset();
    load_text("objects:\n  - {name: Top, components: [{class: bannertop}]}\n");
    EXPECT_TRUE(AdMediation::requests().empty());
    frames(61);
    // One request after 61 frames: bannertop asks once, too, and not on creation.
    EXPECT_EQ(AdMediation::requests(), (std::vector<std::string>{"show_banner top smart"}));
    EXPECT_FALSE(AdMediation::initialized());  // bannertop leaves that to the scene
    EXPECT_EQ(AdMediation::banner_position(), rb::BannerPosition::top);
    EXPECT_EQ(AdMediation::banner_type(), rb::BannerType::smart);
}

TEST_F(StartUpTest, OnlyTheFirstInitialisationOfARunTakesEffect) {
    load("Main_Menu");  // the menu and its banner both ask
    frames(1);
    load_text("objects:\n  - {name: Bottom, components: [{class: banner}]}\n");
    frames(1);
    // Two from the menu scene and one from the small scene. Repeated requests are recorded, but
    // the single log line shows that one start took place.
    EXPECT_EQ(count(AdMediation::requests(), "initialize"), 3u);
    EXPECT_EQ(count_logged("ad mediation ready: test providers, nothing is sent anywhere"), 1u);
}

}  // namespace
}  // namespace game::test
