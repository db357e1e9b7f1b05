/*
 * Checks the ad kit against its test provider: what is requested, what is answered, and in which
 * frame. Requests go in through AdMediation or AdNetwork and are answered some frames later at a
 * frame boundary, with answers scripted through TestAds::next() or, in interactive mode, given by
 * the overlay's calls. The listeners append each callback with its frame number to one shared
 * list, so a single comparison covers content, order and timing. Callbacks are tied to an owner
 * component or to the asking scene, and stop when that is gone. The provider's state is static, so
 * it is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/scene/Builtins.h"
#include "kits/ads/Ads.h"
#include "kits/registry/KitComponents.h"
#include "tests/engine/Fixture.h"

namespace rb::test {
namespace {

class Ads : public EngineTest {
protected:
    std::vector<std::string> heard;  // callbacks in the order they came, with the frame

    // The provider is reset before the kit is installed, and the scene comes last because owner()
    // and requests without an owner need a current one.
    void SetUp() override {
        EngineTest::SetUp();
        TestAds::reset();
        install_ads_kit({});
        new_scene("Menu");
    }
    // The listeners hold a pointer to this fixture, so the provider is reset first, while the
    // fixture and the engine are still whole.
    void TearDown() override {
        TestAds::reset();
        EngineTest::TearDown();
    }
    void hear(const std::string& what) { heard.push_back(what + " @" + std::to_string(Time::frame_count())); }

    // A show that runs reports started and then complete, while a failed one reports only failed.
    // The error's message is dropped here; the load listener keeps it.
    AdShowListener show_listener() {
        AdShowListener l;
        l.started = [this](const std::string& u) { hear("started " + u); };
        l.clicked = [this](const std::string& u) { hear("clicked " + u); };
        l.complete = [this](const std::string& u, AdCompletion c) {
            hear("complete " + u + (c == AdCompletion::completed ? " completed" : " skipped"));
        };
        l.failed = [this](const std::string& u, AdError e, const std::string&) {
            hear("failed " + u + " " + ad_error_name(e));
        };
        return l;
    }
    AdLoadListener load_listener() {
        AdLoadListener l;
        l.loaded = [this](const std::string& u) { hear("loaded " + u); };
        l.failed = [this](const std::string& u, AdError e, const std::string& m) {
            hear("load failed " + u + " " + ad_error_name(e) + " - " + m);
        };
        return l;
    }
    // Each call makes a new object, and the id is that of its component, not of the object. An id
    // can be kept after the component is gone, which a reference could not.
    Id owner() {
        GameObject& o = Engine::get().scene()->create_object("Offer");
        return o.add_component<Counter>().id();
    }
};

TEST_F(Ads, OnlyTheFirstInitialiseOfARunCounts) {
    EXPECT_FALSE(AdMediation::initialized());
    AdMediation::initialize();
    AdMediation::initialize();
    new_scene("GamePlay");
    AdMediation::initialize();
    EXPECT_TRUE(AdMediation::initialized());
    int ready_lines = 0;
    // The comparison adds 1 for a matching line and 0 for others, so a second ready line would
    // make the count 2.
    for (auto& l : Log::lines()) ready_lines += l.text == "ad mediation ready: test providers, nothing is sent anywhere";
    EXPECT_EQ(ready_lines, 1);
    // The request record takes every call, including the two that had no further effect.
    EXPECT_EQ(AdMediation::requests(), (std::vector<std::string>{"initialize", "initialize", "initialize"}));
}

TEST_F(Ads, BannerStateFollowsShowAndHide) {
    EXPECT_FALSE(AdMediation::banner_visible());
    AdMediation::show_banner(BannerPosition::bottom, BannerType::smart);
    EXPECT_TRUE(AdMediation::banner_visible());
    EXPECT_EQ(AdMediation::banner_position(), BannerPosition::bottom);
    new_scene("GamePlay");
    EXPECT_TRUE(AdMediation::banner_visible()) << "a scene change does not hide the banner";
    AdMediation::hide_banner();
    EXPECT_FALSE(AdMediation::banner_visible());
    AdMediation::show_banner(BannerPosition::top, BannerType::standard);
    EXPECT_EQ(AdMediation::banner_position(), BannerPosition::top);
    EXPECT_EQ(AdMediation::banner_type(), BannerType::standard);
    EXPECT_EQ(AdMediation::requests(),
              (std::vector<std::string>{"show_banner bottom smart", "hide_banner", "show_banner top standard"}));
}

TEST_F(Ads, CallbacksComeAtALaterFrameBoundaryNeverInsideTheRequest) {
    // Starting at frame 10 makes the stamps tell the delay: asked at 10 and answered at 13, so
    // three frames pass by default.
    frames(10);
    AdNetwork::load("Rewarded_Android", load_listener(), owner());
    AdNetwork::show("Rewarded_Android", show_listener(), owner());
    EXPECT_TRUE(heard.empty());
    TestAds::pump();  // a pump in the same frame delivers nothing that is not due
    EXPECT_TRUE(heard.empty());
    frames(2);
    EXPECT_TRUE(heard.empty()) << "a few frames pass first";
    frames(1);
    // Both requests are due in the same frame, and their callbacks keep the order of asking: the
    // load first, then the whole show.
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded Rewarded_Android @13", "started Rewarded_Android @13",
                                               "complete Rewarded_Android completed @13"}));
    EXPECT_EQ(AdNetwork::requests(), (std::vector<std::string>{"load Rewarded_Android", "show Rewarded_Android"}));
    EXPECT_EQ(TestAds::pending(), 0u);
}

TEST_F(Ads, ARequestMadeInsideACallbackIsAnsweredAtALaterFrame) {
    // With a delay of one frame, each answer is due at the very next boundary, the tightest case
    // for a request made during a pump.
    TestAds::set_delay_frames(1);
    AdLoadListener reload;
    Id me = owner();
    // The callback captures the listener by reference so that it can pass it on again, and so the
    // listener must live until the last frame below.
    reload.loaded = [&](const std::string& u) {
        hear("loaded " + u);
        // The offer loads again from its callback; the answer must not come in this pump.
        if (heard.size() < 3) AdNetwork::load(u, reload, me);
        // A pump inside a pump must deliver nothing more. If it did, two loads would carry the
        // same frame number.
        TestAds::pump();
    };
    AdNetwork::load("U", reload, me);
    frames(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded U @1", "loaded U @2", "loaded U @3"}));
}

TEST_F(Ads, ScriptedAnswersAreTakenInOrderByEveryAnsweredRequest) {
    TestAds::next(AdAnswer::fail);
    TestAds::next(AdAnswer::skip);
    TestAds::next(AdAnswer::fail);
    TestAds::next(AdAnswer::skip);  // a load cannot be skipped: it loads
    // Answers are bound to requests in the order of asking, whatever their kind, so the four
    // scripted ones go to A, B, C and D and none is left for E.
    Id me = owner();
    AdNetwork::show("A", show_listener(), me);  // fail
    AdNetwork::show("B", show_listener(), me);  // skip
    AdNetwork::load("C", load_listener(), me);  // fail
    AdNetwork::load("D", load_listener(), me);  // skip
    AdNetwork::show("E", show_listener(), me);  // nothing scripted: complete
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "failed A SHOW_ERROR @3", "started B @3", "complete B skipped @3",
                         "load failed C NO_FILL - test ads: no ad to fill C @3", "loaded D @3", "started E @3",
                         "complete E completed @3"}));

    std::vector<std::string> videos;
    // Three answers serve six requests, and the last three complete by default. An interstitial
    // reports only that it is over, yet it uses up an answer: if it did not, the third video would
    // take the fail and be reported as not watched.
    for (AdAnswer a : {AdAnswer::complete, AdAnswer::skip, AdAnswer::fail}) TestAds::next(a);
    for (int i = 0; i < 3; ++i) {
        AdMediation::show_rewarded_video([&](bool watched) { videos.push_back(watched ? "watched" : "not watched"); });
        AdMediation::show_interstitial([&] { videos.push_back("interstitial over"); });
    }
    frames(3);
    // Answers alternate between the two kinds of request: video complete, interstitial skip,
    // video fail, interstitial complete...
    EXPECT_EQ(videos, (std::vector<std::string>{"watched", "interstitial over", "not watched", "interstitial over",
                                                "watched", "interstitial over"}));
}

// Unlike the mediation, the network can be initialised again after a failure. The flag changes
// only with a successful answer, not with the request.
TEST_F(Ads, NetworkInitialisationReportsSuccessOrFailure) {
    std::vector<std::string> got;
    AdInitListener l;
    l.complete = [&] { got.push_back("complete"); };
    l.failed = [&](AdError e, const std::string& m) { got.push_back(std::string(ad_error_name(e)) + " - " + m); };
    TestAds::next(AdAnswer::fail);
    AdNetwork::initialize("1234567", true, true, l, owner());
    frames(3);
    EXPECT_EQ(got, (std::vector<std::string>{"INTERNAL_ERROR - test ads: initialization failed"}));
    EXPECT_FALSE(AdNetwork::initialized());
    AdNetwork::initialize("1234567", true, true, l, owner());
    EXPECT_FALSE(AdNetwork::initialized()) << "not before the answer";
    frames(3);
    EXPECT_EQ(got.back(), "complete");
    EXPECT_TRUE(AdNetwork::initialized());
    EXPECT_EQ(AdNetwork::requests().front(), "initialize 1234567");
}

TEST_F(Ads, AGoneOwnerGetsNoCallback) {
    GameObject& doomed = Engine::get().scene()->create_object("Doomed");
    Id gone = doomed.add_component<Counter>().id();
    Id stays = owner();
    AdNetwork::show("Gone", show_listener(), gone);
    AdNetwork::show("Stays", show_listener(), stays);
    // The owner is destroyed after asking but before the answer is due at frame 3, so the check
    // has to be made on delivery and not on request.
    Engine::get().scene()->destroy(doomed);
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"started Stays @3", "complete Stays completed @3"}));

    // Without an owner, callbacks belong to the scene that asked.
    heard.clear();
    bool called = false;
    AdMediation::show_rewarded_video([&](bool) { called = true; });
    // An empty id counts as no owner, just like leaving the argument out.
    AdNetwork::load("Scene", load_listener(), Id{});
    new_scene("GamePlay");
    frames(3);
    EXPECT_FALSE(called);
    EXPECT_TRUE(heard.empty());
    // The same kind of request made from the new scene is answered, so the silence above came from
    // the scene change and not from the request.
    AdMediation::show_rewarded_video([&](bool) { called = true; });
    frames(3);
    EXPECT_TRUE(called);
}

TEST_F(Ads, AThrowingCallbackIsLoggedAndTheOthersStillCome) {
    AdLoadListener bad;
    bad.loaded = [](const std::string&) { throw ContentError("no object named Objective4"); };
    // The throwing listener is asked for first, so the good one can be heard only if the pump goes
    // on after the exception.
    AdNetwork::load("Bad", bad, owner());
    AdNetwork::load("Good", load_listener(), owner());
    frames(3);
    EXPECT_TRUE(logged("no object named Objective4"));
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded Good @3"}));
}

TEST_F(Ads, InteractiveAdsStayOnScreenUntilTheOverlayEndsThem) {
    TestAds::set_interactive(true);
    Id me = owner();
    AdNetwork::show("First", show_listener(), me);
    AdNetwork::show("Second", show_listener(), me);
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"started First @3"}));
    // An assertion that stops the test is needed here, as the next lines dereference the result.
    ASSERT_TRUE(TestAds::on_screen());
    EXPECT_EQ(TestAds::on_screen()->format, AdFormat::network_video);
    EXPECT_EQ(TestAds::on_screen()->unit, "First");
    frames(20);
    EXPECT_EQ(heard.size(), 1u) << "one at a time, and it waits for the player";

    // The click and the end are both queued at frame 23 and arrive in that order at frame 26,
    // three frames later. The argument of finish_showing() tells whether the ad was watched to its
    // end; false is reported as skipped.
    TestAds::click_showing();
    TestAds::finish_showing(false);
    EXPECT_FALSE(TestAds::on_screen());
    EXPECT_EQ(heard.size(), 1u) << "the overlay's press is answered at a frame boundary";
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"started First @3", "clicked First @26", "complete First skipped @26"}));
    frames(1);
    EXPECT_EQ(heard.back(), "started Second @27") << "the next ad follows once the first has ended";
    // Ended at frame 27, so the completion is heard at frame 30.
    TestAds::finish_showing(true);
    frames(3);
    EXPECT_EQ(heard.back(), "complete Second completed @30");

    // A scripted answer does not wait for the overlay.
    bool watched = false;
    // With an answer scripted, the ad never stays on screen, even though interactive mode is still
    // on.
    TestAds::next(AdAnswer::complete);
    AdMediation::show_rewarded_video([&](bool w) { watched = w; }, me);
    frames(3);
    EXPECT_TRUE(watched);
    EXPECT_FALSE(TestAds::on_screen());
}

TEST_F(Ads, AnswerWordsAndErrorNames) {
    AdAnswer a;
    ASSERT_TRUE(parse_ad_answer("skip", a));
    EXPECT_EQ(a, AdAnswer::skip);
    ASSERT_TRUE(parse_ad_answer("fail", a));
    EXPECT_EQ(a, AdAnswer::fail);
    ASSERT_TRUE(parse_ad_answer("complete", a));
    EXPECT_EQ(a, AdAnswer::complete);
    // The words are matched exactly, including their case, and an empty word is refused.
    EXPECT_FALSE(parse_ad_answer("Complete", a));
    EXPECT_FALSE(parse_ad_answer("", a));
    std::set<std::string> names;
    for (AdError e : {AdError::internal_error, AdError::invalid_argument, AdError::not_initialized, AdError::no_fill,
                      AdError::not_ready, AdError::timeout, AdError::show_error})
        names.insert(ad_error_name(e));
    // A set drops duplicates, so seven entries for seven errors mean that no two share a name.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_TRUE(names.count("NO_FILL"));
}

}  // namespace
}  // namespace rb::test
