// The game's clock behind a full-screen test ad on the desktop: the level stands still while
// the ad is up, as a phone pauses the app behind one, and runs again once it is closed.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/desktop/Fonts.h"
#include "app/desktop/TestAdOverlay.h"
#include "game/data/ProcessFields.h"
#include "kits/shooter/FpsPlayer.h"
#include "tests/game/ProgramFixture.h"

namespace rb::desktop {
namespace {

constexpr double k_dt = 1.0 / 60;

class AdClock : public game::test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        TestAds::set_interactive(true);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ads.set_window(1280, 720);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        ProgramTest::TearDown();
    }
    void run(double s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) step_behind_ads(Engine::get(), ads, k_dt);
    }
    void close_ad() {
        auto b = ads.button();
        float x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
        ASSERT_TRUE(ads.pointer_down(x, y));
        ads.pointer_up(x, y);
    }

    Fonts fonts;
    TestAdOverlay ads{fonts};
};

// Survival's waves come at the player at once: behind an interstitial left up for a while
// the player used to lose most of their health before seeing the level.
TEST_F(AdClock, SurvivalPlayerUntouchedBehindAnInterstitial) {
    game::Main_MenuStatics::survivalMode = 1;
    load("GamePlay");
    run(0.1);
    FpsPlayer* player = scene().find_component<FpsPlayer>();
    ASSERT_NE(player, nullptr);
    const float start = player->hit_points;
    EXPECT_EQ(start, 100);
    AdMediation::show_interstitial();
    run(0.1);
    ASSERT_TRUE(ads.shown());
    const double game_time = Time::time();
    run(30);
    EXPECT_TRUE(ads.shown());
    EXPECT_EQ(player->hit_points, start);
    EXPECT_EQ(Time::time(), game_time) << "the game's clock stands still behind the ad";
    close_ad();
    EXPECT_FALSE(ads.shown());
    run(30);
    EXPECT_GT(Time::time(), game_time + 29);
    EXPECT_LT(player->hit_points, start) << "the waves do reach the player once the ad is closed";
}

}  // namespace
}  // namespace rb::desktop
