// The three rewarded-video offers on the shipped main menu: which ad unit they use, how
// listeners pile up on their button, what counts as a view, and the grant at the threshold.
#include <climits>

#include "engine/core/Reflect.h"
#include "game/ads/RewardOffer.h"
#include "game/ads/kavelsdk.h"
#include "game/data/Keys.h"
#include "tests/game/ads/AdsFixture.h"

namespace game::test {
namespace {

using rb::AdNetwork;
using rb::Prefs;

// Holds the names by which one offer is reached through reflection and scene paths, so that one
// test body can run for each of the three.
struct OfferCase {
    const char* cls;
    const char* key;
    int32_t threshold;
    const char* show;   // the show handler
    const char* text;   // the counter text field
    const char* panel;  // the confirmation panel field
    const char* row;    // its row in the offers panel
    bool guns, levels;  // what it grants
};

// The order matters: tests pick offers by index, and the first entry is also the first offer to
// ask for an ad when the menu loads.
const OfferCase k_offers[] = {
    {"kavelreward10L", "reward10L", 10, "ShowAd10L", "reward_10L", "unlock10Lpass", "/Canvas/VideoOffers/Box/Levels",
     false, true},
    {"kavelreward10w", "reward10w", 10, "ShowAd10w", "reward_10W", "unlock10wpass", "/Canvas/VideoOffers/Box/Guns",
     true, false},
    {"kavelreward40", "reward40", 40, "ShowAd", "reward_40text", "unlock40pass", "/Canvas/VideoOffers/Box/Everything",
     true, true},
};

class RewardOfferTest : public AdsTest {
protected:
    // Finds the component by its class name and casts it to the shared base. It throws when there
    // is none, since a reference cannot be null and the test should stop there.
    static RewardOffer& offer(const OfferCase& c) {
        auto* o = dynamic_cast<RewardOffer*>(scene().find_component(c.cls));
        if (!o) throw std::runtime_error(std::string("no ") + c.cls);
        return *o;
    }
    static rb::Button& button(const OfferCase& c) {
        return at(std::string(c.row) + "/WatchButton").require_component<rb::Button>();
    }
    static std::string count_text(const OfferCase& c) {
        return at(std::string(c.row) + "/Count").require_component<rb::Text>().text;
    }
    static std::string panel(const OfferCase& c) { return std::string("/Canvas/") + c.panel; }
    // Calls the show handler by name, past the button, so one call asks for one video however many
    // listeners the button has.
    static void show(const OfferCase& c) { rb::invoke_operation(offer(c), c.show, rb::Value{}); }
    // The menu with the offers panel open, so that their buttons can be pressed.
    void open_menu() {
        load("Main_Menu");
        at("/Canvas/VideoOffers").set_active(true);
    }
    // The offers share this ad unit, so both counters cover all three of them and keep growing
    // when the menu is loaded again. Tests compare with an earlier count, or expect 3 loads from
    // one fresh menu.
    static size_t shows() { return count(AdNetwork::requests(), "show Rewarded_Android"); }
    static size_t loads() { return count(AdNetwork::requests(), "load Rewarded_Android"); }
};

TEST_F(RewardOfferTest, FieldsAndOperationsKeepTheNamesTheSceneUses) {
    for (const OfferCase& c : k_offers) {
        SCOPED_TRACE(c.cls);
        const rb::ClassInfo* info = rb::ClassRegistry::find(c.cls);
        ASSERT_NE(info, nullptr);
        std::vector<std::string> fields;
        for (auto& f : info->fields) fields.push_back(f.name);
        // Compares names and order exactly, so a renamed, added or moved field fails here before a
        // scene loses its value.
        EXPECT_EQ(fields, (std::vector<std::string>{"_showAdButton", "_androidAdUnitId", "_iOsAdUnitId", "_adUnitId",
                                                    c.text, c.panel}));
        for (const char* op : {"LoadAd", c.show, "unlockall", "Okunlockall"})
            EXPECT_NE(info->find_op(op), nullptr) << op;
    }
    const rb::ClassInfo* sdk = rb::ClassRegistry::find("kavelsdk");
    ASSERT_NE(sdk, nullptr);
    std::vector<std::string> fields;
    for (auto& f : sdk->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, (std::vector<std::string>{"_androidGameId", "_iOsGameId", "_testMode", "_enablePerPlacementMode",
                                                "_gameId"}));
    EXPECT_NE(sdk->find_op("InitializeAds"), nullptr);
}

TEST_F(RewardOfferTest, IdsFollowThePlatformIosOrAnythingElse) {
    struct Case {
        const char* platform;
        const char* unit;
        const char* game_id;
    };
    // Linux stands for any platform that is not iOS: it gets the same identifiers as Android.
    for (Case p : {Case{"Linux", "Rewarded_Android", "ridgeback-android"},
                   Case{"Android", "Rewarded_Android", "ridgeback-android"},
                   Case{"IPhonePlayer", "Rewarded_iOS", "ridgeback-ios"}}) {
        SCOPED_TRACE(p.platform);
        rb::Log::clear();
        rb::TestAds::reset();
        rb::Platform::set_current(p.platform);
        load("Main_Menu");
        frames(1);
        for (const OfferCase& c : k_offers) EXPECT_EQ(offer(c)._adUnitId, p.unit) << c.cls;
        EXPECT_EQ(first<kavelsdk>()._gameId, p.game_id);
        const std::string load = std::string("load ") + p.unit;
        // The network is asked to start before the three offers ask for their ads, and none of the
        // loads waits for the start to be answered.
        EXPECT_EQ(AdNetwork::requests(),
                  (std::vector<std::string>{std::string("initialize ") + p.game_id, load, load, load}));
        EXPECT_TRUE(logged(std::string("Loading Ad: ") + p.unit));
        settle();
        EXPECT_EQ(count_logged(std::string("Ad Loaded: ") + p.unit), 3u);
    }
}

TEST_F(RewardOfferTest, AdUnitsComeFromTheSettingsAndTheSceneMayOverrideThem) {
    set_setting("ads.rewarded_android", "Settings_Android");
    // The first offer leaves out both unit names and takes them from the settings; the second sets
    // its own. Both use one button. There is no kavelsdk here, so the request list holds nothing
    // but loads.
    const char* scene = R"(objects:
  - name: Button
    components: [{class: Button}]
  - name: Count
    components: [{class: Text}]
  - name: Pass
    active: false
  - name: FromSettings
    components:
      - {class: kavelreward10L, _showAdButton: "/Button#Button", reward_10L: "/Count#Text", unlock10Lpass: /Pass}
  - name: FromScene
    components:
      - class: kavelreward10w
        _androidAdUnitId: Scene_Android
        _iOsAdUnitId: Scene_iOS
        _showAdButton: "/Button#Button"
        reward_10W: "/Count#Text"
        unlock10wpass: /Pass
)";
    load_text(scene);
    frames(1);
    EXPECT_EQ(AdNetwork::requests(), (std::vector<std::string>{"load Settings_Android", "load Scene_Android"}));
    EXPECT_EQ(first<RewardOffer>()._iOsAdUnitId, "Rewarded_iOS");  // no setting for iOS here: the default
    // Empties the request list, so that the comparison below sees the iOS loads alone.
    rb::TestAds::reset();
    rb::Platform::set_current("IPhonePlayer");
    load_text(scene);
    frames(1);
    EXPECT_EQ(AdNetwork::requests(), (std::vector<std::string>{"load Rewarded_iOS", "load Scene_iOS"}));
}

TEST_F(RewardOfferTest, APressBeforeTheFirstLoadDoesNothing) {
    open_menu();
    const OfferCase& c = k_offers[0];
    // No frame has run since the menu was loaded, so the loads are unanswered. The button takes
    // the press, but no listener is bound to it yet.
    EXPECT_TRUE(button(c).interactable);
    EXPECT_TRUE(button(c).click());
    settle();
    // The early press is not remembered: once the load has bound its listener, a new press is
    // needed.
    EXPECT_EQ(shows(), 0u);
    EXPECT_EQ(button(c).on_click.listener_count(), 1u);
    button(c).click();
    // No frame runs between press and check, so the listener sends its request at once.
    EXPECT_EQ(shows(), 1u);
}

TEST_F(RewardOfferTest, EveryLoadBindsOneMoreListenerUntilTheOfferIsDestroyed) {
    open_menu();
    const OfferCase& c = k_offers[1];
    settle();
    // A second load on top of the one made at start-up. Loading does not remove the earlier
    // listener, so one press then asks for two videos.
    offer(c).LoadAd();
    settle();
    ASSERT_EQ(button(c).on_click.listener_count(), 2u);
    button(c).click();
    EXPECT_EQ(shows(), 2u);
    // Each completed video loads again: four listeners now.
    settle();
    // Two videos give 2 views, and each view starts one load: 2 + 2 = 4 listeners.
    EXPECT_EQ(Prefs::GetInt(c.key), 2);
    EXPECT_EQ(button(c).on_click.listener_count(), 4u);

    // A load still under way when the offer goes is never answered to it.
    offer(c).LoadAd();
    // Counted while the load just requested is unanswered, so an answer that still reached the
    // offer would show as one more line.
    const size_t loaded = count_logged("Ad Loaded: Rewarded_Android");
    scene().destroy(offer(c).game_object());
    frames(1);
    // The button belongs to another object and outlives the offer, so the offer has to take its
    // listeners off when it goes.
    EXPECT_EQ(button(c).on_click.listener_count(), 0u);
    settle();
    EXPECT_EQ(count_logged("Ad Loaded: Rewarded_Android"), loaded);
    EXPECT_FALSE(any_error());
}

TEST_F(RewardOfferTest, OnlyItsOwnAdUnitBindsAListener) {
    open_menu();
    settle();
    RewardOffer& o = offer(k_offers[2]);
    // The handler is called directly with a foreign unit and with its own unit in lower case. Both
    // are logged, but the comparison is exact, so the one listener is still that of the first
    // load.
    o.ad_loaded("Rewarded_iOS");
    o.ad_loaded("rewarded_android");
    EXPECT_TRUE(logged("Ad Loaded: Rewarded_iOS"));
    EXPECT_TRUE(logged("Ad Loaded: rewarded_android"));
    EXPECT_EQ(button(k_offers[2]).on_click.listener_count(), 1u);
}

TEST_F(RewardOfferTest, OnlyAVideoOfItsOwnUnitWatchedToTheEndCounts) {
    struct Case {
        const char* name;
        const char* unit;
        rb::AdCompletion state;
        bool counts;
    };
    const Case cases[] = {
        {"completed", "Rewarded_Android", rb::AdCompletion::completed, true},
        {"skipped", "Rewarded_Android", rb::AdCompletion::skipped, false},
        {"undetermined", "Rewarded_Android", rb::AdCompletion::unknown, false},
        {"another unit", "Rewarded_iOS", rb::AdCompletion::completed, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        rb::Log::clear();
        open_menu();
        settle();
        // 4 is well below the threshold of 10, so the frame that follows cannot grant and reset
        // the counter. It is set after settle(), when the menu's own loads are over.
        Prefs::SetInt(keys::reward10L, 4);
        const size_t before = loads();
        offer(k_offers[0]).show_complete(k.unit, k.state);
        EXPECT_EQ(Prefs::GetInt(keys::reward10L), k.counts ? 5 : 4);
        EXPECT_EQ(logged("Kavel Ads Rewarded Ad Completed"), k.counts);
        // A counted view asks for the next ad straight away; a view that does not count leaves the
        // offer as it was.
        EXPECT_EQ(loads(), before + (k.counts ? 1 : 0));
        // The text is written from the store once a frame, so the new count needs one frame to
        // show.
        frames(1);
        EXPECT_EQ(count_text(k_offers[0]), k.counts ? "5" : "4");
    }
}

TEST_F(RewardOfferTest, SkippedAndFailedVideosChangeNothing) {
    for (rb::AdAnswer answer : {rb::AdAnswer::skip, rb::AdAnswer::fail}) {
        SCOPED_TRACE(answer == rb::AdAnswer::skip ? "skip" : "fail");
        rb::Log::clear();
        open_menu();
        settle();
        const OfferCase& c = k_offers[0];
        // One short of the threshold: a video counted by mistake would make 9 + 1 = 10 and set off
        // the whole grant.
        Prefs::SetInt(c.key, 9);
        const size_t before = loads();
        // Queued after settle(), so the answer goes to the video and not to one of the first
        // loads.
        rb::TestAds::next(answer);
        button(c).click();
        settle();
        EXPECT_EQ(Prefs::GetInt(c.key), 9);
        EXPECT_EQ(loads(), before);
        EXPECT_FALSE(logged("Kavel Ads Rewarded Ad Completed"));
        // A failure is logged with its reason, while a skip leaves no error line.
        EXPECT_EQ(logged("Error showing Ad Unit Rewarded_Android: SHOW_ERROR - test ads: the ad could not be shown"),
                  answer == rb::AdAnswer::fail);
        // The listener of the first load stays: the next press asks again.
        EXPECT_EQ(button(c).on_click.listener_count(), 1u);
    }
}

TEST_F(RewardOfferTest, AFailedFirstLoadLeavesTheButtonDeadAndIsNotRetried) {
    rb::TestAds::next(rb::AdAnswer::complete);  // the network's start-up
    rb::TestAds::next(rb::AdAnswer::fail);      // the level offer's first load
    open_menu();
    settle();
    EXPECT_TRUE(logged("Error loading Ad Unit Rewarded_Android: NO_FILL - test ads: no ad to fill Rewarded_Android"));
    // With no answer queued for them, the other offers load normally; the failure stays with the
    // offer that asked second, right after the network's start.
    EXPECT_EQ(button(k_offers[0]).on_click.listener_count(), 0u);
    EXPECT_EQ(button(k_offers[1]).on_click.listener_count(), 1u);
    button(k_offers[0]).click();
    frames(120);
    EXPECT_EQ(shows(), 0u);
    // Three loads are one for each offer, so in 120 frames nobody has asked again.
    EXPECT_EQ(loads(), 3u);
}

TEST_F(RewardOfferTest, TheLastVideoUnlocksOnTheNextFrameAndSaves) {
    for (const OfferCase& c : k_offers) {
        SCOPED_TRACE(c.cls);
        rb::Log::clear();
        // The previous offer's guns and levels would otherwise still be in the store and hide what
        // this one does or does not grant.
        Prefs::current().clear();
        Prefs::SetInt(c.key, c.threshold - 1);
        Prefs::SetInt(keys::Unlock_Level, 3);
        open_menu();
        settle();
        // One video takes the counter from threshold - 1 to the threshold, for example 9 to 10.
        show(c);
        // Stops on the very frame that counts the view, to look at the state before the grant.
        // settle() would not do: the counted view starts another load, and waiting for that would
        // run past the grant.
        for (int i = 0; i < 30 && Prefs::GetInt(c.key) != c.threshold; ++i) frames(1);
        ASSERT_EQ(Prefs::GetInt(c.key), c.threshold);
        EXPECT_FALSE(active(panel(c)));
        EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), 3);

        frames(1);
        EXPECT_EQ(Prefs::GetInt(c.key), 0);
        EXPECT_TRUE(active(panel(c)));
        EXPECT_EQ(count_logged("allunlocked"), 1u);
        // 3 is neither the default nor the full 21, so it shows whether the offer touched the
        // levels.
        EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), c.levels ? 21 : 3);
        // Gun 2 is the menu's own: it marks it owned on creation.
        for (int g = 3; g <= keys::gun_count; ++g) EXPECT_EQ(Prefs::GetInt(keys::gun_key(g)), c.guns ? 1 : 0) << g;
        for (int g = 1; g <= keys::gun_count; ++g) EXPECT_EQ(Prefs::GetInt(keys::weapon_key(g)), c.guns ? 1 : 0) << g;
        // Saved: the file holds the grant and the counter back at 0.
        EXPECT_EQ(saved_int(keys::Unlock_Level), c.levels ? 21 : 3);
        // saved_int() gives -1 for a key that is not in the file, so -1 means the gun was never
        // written, not that it was written as 0.
        EXPECT_EQ(saved_int(std::string(keys::gun_key(6))), c.guns ? 1 : -1);
        EXPECT_EQ(saved_int(std::string(keys::weapon_key(1))), c.guns ? 1 : -1);
        EXPECT_EQ(saved_int(c.key), 0);

        // The granting frame writes the text before it resets the counter, so the 0 appears one
        // frame later. That frame must not grant again.
        frames(1);
        EXPECT_EQ(count_text(c), "0");
        EXPECT_EQ(count_logged("allunlocked"), 1u);
    }
}

TEST_F(RewardOfferTest, AStoredCounterAtOrPastItsThresholdIsGrantedOnTheFirstFrame) {
    struct Case {
        size_t offer;
        int32_t stored;
        bool granted;
    };
    const Case cases[] = {
        {0, 0, false}, {0, 9, false}, {0, 10, true}, {1, 10, true}, {2, 39, false}, {2, 40, true},
        // Past it: one press can complete several videos at once (a listener per load), and a
        // counter that jumped over the threshold must not lose the grant for good.
        {0, 11, true}, {2, 47, true},
    };
    for (const Case& k : cases) {
        const OfferCase& c = k_offers[k.offer];
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(k.stored));
        rb::Log::clear();
        Prefs::current().clear();
        // For 0 the key is left out, so this case also covers a store in which the offer has never
        // been used.
        if (k.stored) Prefs::SetInt(c.key, k.stored);
        load("Main_Menu");
        EXPECT_FALSE(active(panel(c)));
        frames(1);
        // Even on a granting frame the text shows the value found: with 47 stored it reads 47
        // while the counter is already 0.
        EXPECT_EQ(count_text(c), std::to_string(k.stored));
        EXPECT_EQ(active(panel(c)), k.granted);
        EXPECT_EQ(logged("allunlocked"), k.granted);
        EXPECT_EQ(Prefs::GetInt(c.key), k.granted ? 0 : k.stored);
        // A grant belongs to one offer and must not open the panel of another.
        for (const OfferCase& other : k_offers) {
            if (&other == &c) continue;
            EXPECT_FALSE(active(panel(other))) << other.cls;
        }
    }
}

TEST_F(RewardOfferTest, SeveralVideosOfOnePressReachTheGrant) {
    // Four loads, then one press: four videos complete between two frames, 8 -> 12.
    open_menu();
    const OfferCase& c = k_offers[0];
    Prefs::SetInt(c.key, 8);
    // Three loads besides the one the menu started, so four listeners.
    for (int i = 0; i < 3; ++i) offer(c).LoadAd();
    settle();
    ASSERT_EQ(button(c).on_click.listener_count(), 4u);
    button(c).click();
    // Leaves the loop at the first change. Reading 12 there, not 9, proves that the four views
    // arrived together and jumped over 10.
    for (int i = 0; i < 30 && Prefs::GetInt(c.key) == 8; ++i) frames(1);
    EXPECT_EQ(Prefs::GetInt(c.key), 12);
    frames(1);
    // The counter goes to 0, not to 12 - 10 = 2: views beyond the threshold are not carried over.
    EXPECT_EQ(Prefs::GetInt(c.key), 0);
    EXPECT_EQ(Prefs::GetInt(keys::Unlock_Level), 21);
    EXPECT_TRUE(active(panel(c)));
}

TEST_F(RewardOfferTest, TheConfirmationButtonClosesThePanelAndReloadsTheMenu) {
    // A counter stored at its threshold opens the panel on the first frame, without any video.
    Prefs::SetInt(keys::reward40, 40);
    load("Main_Menu");
    frames(1);
    ASSERT_TRUE(active("/Canvas/unlock40pass"));
    ASSERT_TRUE(at("/Canvas/unlock40pass/Box/OkButton").require_component<rb::Button>().click());
    EXPECT_FALSE(active("/Canvas/unlock40pass"));
    ASSERT_TRUE(wait_scene("LoadScreen", 5));
    ASSERT_TRUE(wait_scene("Main_Menu"));
    // The fresh menu reads the new keys: every level button is unlocked.
    frames(1);
    // The level buttons are set when level selection opens, so the test walks there through story
    // mode before it looks at them.
    invoke_operation(*scene().find_component("Main_Menu"), "play", rb::Value{});
    invoke_operation(*scene().find_component("Main_Menu"), "select_weaponSelection", rb::Value{});
    for (int level = 1; level <= 21; ++level) {
        // The first map holds levels 1 to 12, the second 13 to 21.
        const std::string map = level <= 12 ? "/Canvas/map1/Level" : "/Canvas/map2/Level";
        EXPECT_TRUE(at(map + std::to_string(level)).require_component<rb::Button>().interactable) << level;
    }
    EXPECT_FALSE(any_error());
}

}  // namespace
}  // namespace game::test
