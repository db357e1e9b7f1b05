// The test ads as the window shows them, without a window: the engine's frames deliver the
// ads kit's callbacks, the overlay follows with the same frame time, and ImGui only collects
// the draw lists.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "app/desktop/TestAdOverlay.h"
#include "engine/scene/Builtins.h"
#include "kits/ads/Ads.h"
#include "kits/registry/KitComponents.h"
#include "tests/engine/Fixture.h"

namespace rb::desktop {
namespace {

// Plays interstitials, rewarded videos and banners, and checks when the overlay shows them, what
// its button does and when the game hears the outcome. A show call is followed by a few frames to
// bring the ad up, and the end of a full-screen ad by a few more to deliver its callback. The
// tests move time only through frame(), in steps of k_dt, so the run() lengths add up to place a
// check just before or just after the two-second or five-second mark.
constexpr double k_dt = 1.0 / 60;

class DesktopAds : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        TestAds::reset();
        install_ads_kit({});
        TestAds::set_interactive(true);
        new_scene("Menu");
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini file name ImGui neither reads nor writes saved settings, so runs do not
        // affect each other.
        io.IniFilename = nullptr;
        io.DisplaySize = {1280, 720};
        io.DeltaTime = static_cast<float>(k_dt);
        fonts.load();
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels makes ImGui build its font atlas. No renderer does that here, and
        // NewFrame would assert without it; the pixels themselves go unused.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        ads.set_window(1280, 720);
    }
    void TearDown() override {
        // The context goes before the engine fixture is torn down, in the reverse order of SetUp.
        ImGui::DestroyContext();
        TestAds::reset();
        EngineTest::TearDown();
    }
    // One frame of the window: the engine's step (none while a full-screen ad is up), then
    // the overlay's update and drawing.
    void frame() {
        step_behind_ads(Engine::get(), ads, k_dt);
        ImGui::NewFrame();
        ads.draw(ImGui::GetForegroundDrawList());
        // ImGui starts this list afresh each frame, so the count covers this frame's drawing only.
        drawn = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
        ImGui::EndFrame();
    }
    void run(double s) {
        // Adding 0.5 rounds to the nearest frame: 0.1 s gives 6 frames, 1.5 s gives 90. Plain
        // truncation would lose a frame whenever the product fell just below a whole number.
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) frame();
    }
    void click(float x, float y) {
        EXPECT_TRUE(ads.pointer_down(x, y));
        ads.pointer_up(x, y);
    }
    void click_button() {
        auto b = ads.button();
        click((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    }
    // A rewarded video on screen; `watched` gets its answer.
    void show_rewarded() {
        AdMediation::show_rewarded_video([this](bool w) { answers.push_back(w ? "watched" : "not watched"); });
        run(0.1);
        // A failed ASSERT leaves only this helper; the calling test still goes on.
        ASSERT_TRUE(ads.shown());
        ASSERT_EQ(ads.what()->format, AdFormat::rewarded_video);
    }

    Fonts fonts;
    // Must stay below fonts: members are built in the order of declaration, and this one is built
    // from it.
    TestAdOverlay ads{fonts};
    std::vector<std::string> answers;
    int drawn = 0;
};

TEST_F(DesktopAds, InterstitialClosesOnlyAfterTwoSeconds) {
    int done = 0;
    AdMediation::show_interstitial([&] { ++done; });
    run(0.1);
    ASSERT_TRUE(ads.shown());
    EXPECT_GT(drawn, 0);
    EXPECT_FALSE(ads.can_close());
    click_button();
    run(1.5);
    EXPECT_TRUE(ads.shown()) << "the close button does nothing before two seconds";
    EXPECT_FALSE(ads.can_close());
    // 0.1 + 1.5 + 0.5 = 2.1 s, just past the two-second mark; the check before it stood at 1.6 s.
    run(0.5);
    EXPECT_TRUE(ads.can_close());
    run(3);
    EXPECT_TRUE(ads.shown()) << "an interstitial waits for its close button";
    EXPECT_EQ(done, 0);
    click_button();
    EXPECT_FALSE(ads.shown());
    run(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(TestAds::on_screen());
}

TEST_F(DesktopAds, RewardedVideoCompletesAtFiveSeconds) {
    show_rewarded();
    // At most 2.6 s have passed with the 0.1 s of show_rewarded(), so progress is at most 0.52 of
    // five seconds, which the tolerance allows.
    run(2.5);
    EXPECT_NEAR(ads.progress(), 0.5f, 0.02f);
    // Now at about 4.9 s, still short of the end; the next 0.3 s cross it.
    run(2.3);
    EXPECT_TRUE(ads.shown());
    EXPECT_TRUE(answers.empty());
    run(0.3);
    EXPECT_FALSE(ads.shown());
    run(0.1);
    EXPECT_EQ(answers, (std::vector<std::string>{"watched"}));
}

TEST_F(DesktopAds, SkippedVideoIsNotWatchedAndTheNextOneStartsAfresh) {
    show_rewarded();
    run(4);
    click_button();
    run(0.1);
    EXPECT_EQ(answers, (std::vector<std::string>{"not watched"}));

    show_rewarded();
    // Only six frames have run since this show; a clock carried over from the skipped video would
    // read about 4 s.
    EXPECT_LT(ads.elapsed(), 0.2) << "a new ad has its own clock";
    run(4.5);
    EXPECT_TRUE(ads.shown());
    run(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"not watched", "watched"}));
}

// The keyboard's and the pad's press: the panel's button, under the same rules as a click.
TEST_F(DesktopAds, KeyPressesTheButtonOnlyOnceItWorks) {
    EXPECT_FALSE(ads.press_button()) << "no ad, nothing to press";
    int done = 0;
    AdMediation::show_interstitial([&] { ++done; });
    run(1);
    EXPECT_FALSE(ads.press_button());
    EXPECT_TRUE(ads.shown()) << "the close button does nothing before two seconds";
    run(1.1);
    EXPECT_TRUE(ads.press_button());
    EXPECT_FALSE(ads.shown());
    run(0.1);
    EXPECT_EQ(done, 1);

    show_rewarded();
    EXPECT_TRUE(ads.press_button()) << "a video's skip always works";
    run(0.1);
    EXPECT_EQ(answers, (std::vector<std::string>{"not watched"}));
}

TEST_F(DesktopAds, PanelTakesEveryPressAndClicksReachTheNetworkOnly) {
    std::vector<std::string> heard;
    AdShowListener l;
    l.clicked = [&](const std::string& u) { heard.push_back("clicked " + u); };
    l.complete = [&](const std::string& u, AdCompletion c) {
        heard.push_back("complete " + u + (c == AdCompletion::completed ? " completed" : " skipped"));
    };
    GameObject& offer = Engine::get().scene()->create_object("Offer");
    AdNetwork::show("Rewarded_Android", l, offer.add_component<Counter>().id());
    run(0.1);
    ASSERT_TRUE(ads.shown());
    EXPECT_EQ(ads.what()->unit, "Rewarded_Android");
    EXPECT_TRUE(ads.covers(5, 700));

    click(640, 360);
    run(0.1);
    // The game stands still behind the ad: it hears of the click once the ad is over.
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(ads.shown()) << "a click on the ad does not end it";

    // A press that starts on the panel and is let go on the skip button skips nothing.
    auto b = ads.button();
    // This pair must not count as a click on the ad either: the list compared at the end holds a
    // single "clicked".
    EXPECT_TRUE(ads.pointer_down(640, 360));
    ads.pointer_up(b.x0 + 1, b.y0 + 1);
    EXPECT_TRUE(ads.shown());
    run(0.1);
    EXPECT_TRUE(heard.empty());

    run(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"clicked Rewarded_Android", "complete Rewarded_Android completed"}))
        << "one click, then the end";
}

TEST_F(DesktopAds, BannerStripAtItsEdgeTakesOnlyItsOwnPresses) {
    EXPECT_FALSE(ads.pointer_down(640, 5)) << "with nothing shown the pointer goes to the game";
    struct Case {
        BannerPosition pos;
        BannerType type;
        float x0, y0, x1, y1;
    };
    // The smart banner spans the window's width. The standard one is 320x50 and centred: (1280 -
    // 320) / 2 = 480 on the left, 720 - 50 = 670 at the top. The second show replaces the first
    // with no hide between them.
    for (const Case& c : {Case{BannerPosition::top, BannerType::smart, 0, 0, 1280, 50},
                          Case{BannerPosition::bottom, BannerType::standard, 480, 670, 800, 720}}) {
        AdMediation::show_banner(c.pos, c.type);
        frame();
        auto b = ads.banner();
        ASSERT_TRUE(b);
        EXPECT_FLOAT_EQ(b->x0, c.x0);
        EXPECT_FLOAT_EQ(b->y0, c.y0);
        EXPECT_FLOAT_EQ(b->x1, c.x1);
        EXPECT_FLOAT_EQ(b->y1, c.y1);
        EXPECT_GT(drawn, 0);
        EXPECT_TRUE(ads.pointer_down((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2));
        EXPECT_FALSE(ads.pointer_down(640, 360));
        // A banner does not count as shown(), which is for full-screen ads.
        EXPECT_FALSE(ads.shown());
    }
    AdMediation::hide_banner();
    EXPECT_FALSE(ads.banner());
    EXPECT_FALSE(ads.covers(640, 25));
}

}  // namespace
}  // namespace rb::desktop
