// The loading-screen components against the real loading facility and scenes. Main_Menu is
// the target where a load must last several frames: it is the largest scene of the build.
#include "game/scenery/Example.h"
#include "game/scenery/PressAnyKeyToContinue.h"
#include "game/scenery/ProgressBar.h"
#include "tests/game/frontend/GameFixture.h"

namespace game::test {
namespace {

class LoadingScreensTest : public GameTest {
protected:
    static void press(const char* key) {
        // Down for one frame and up for the next, so the press is seen as a complete stroke and no
        // key stays held for later steps.
        rb::TouchInput::feed_key(key, true);
        frames(1);
        rb::TouchInput::feed_key(key, false);
        frames(1);
    }
};

TEST_F(LoadingScreensTest, ProgressBarShowsTheFacilitysProgressEveryFrame) {
    load("BigScene");
    rb::SceneLoading::load_level("Main_Menu", false, "LoadScreen");
    ASSERT_TRUE(wait_scene("LoadScreen", 5));
    std::vector<float> seen;
    for (int i = 0; i < 600; ++i) {
        // The bar reads the progress in its frame; the facility moves on at the frame's end.
        int before = rb::SceneLoading::progress();
        frames(1);
        // The target scene may take over during the frame, and then there is no bar to look up, so
        // the loop ends before it touches one.
        if (scene_name() != "LoadScreen") break;
        auto* bar = scene().find_component<ProgressBar>();
        ASSERT_TRUE(bar && bar->slider);
        EXPECT_EQ(bar->slider->value, static_cast<float>(before));
        seen.push_back(bar->slider->value);
    }
    EXPECT_EQ(scene_name(), "Main_Menu");
    // A handful of samples is needed for the order check below to mean anything. Equal neighbours
    // pass, since progress may stand still for a frame.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 0.0f);
    EXPECT_LT(seen.back(), 100.0f);
}

TEST_F(LoadingScreensTest, PromptCountsOnlyAKeyThatGoesDownAfterTheLoad) {
    load("BigScene");
    rb::SceneLoading::load_level("Main_Menu", true, "LoadScreenPressToContinue");
    ASSERT_TRUE(wait_scene("LoadScreenPressToContinue", 5));
    frames(1);
    auto* prompt = scene().find_component<PressAnyKeyToContinue>();
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->text->enabled());
    ASSERT_FALSE(prompt->sceneIsReady);

    press("Space");  // during the load: ignored
    // A precondition of the test: if the load were already done, the press above would have
    // counted and the rest would prove nothing.
    ASSERT_FALSE(prompt->sceneIsReady) << "the target loaded too fast to press during the load";
    // Z goes down before the load is done and is still down when the prompt appears. Neither
    // holding it nor letting it go may activate the scene; only the new press at the end does.
    rb::TouchInput::feed_key("Z", true);  // goes down during the load and stays held
    // The frame limit keeps a load that never finishes from hanging the test; the assertion after
    // the loop then reports it.
    for (int i = 0; i < 600 && !prompt->sceneIsReady; ++i) frames(1);
    ASSERT_TRUE(prompt->sceneIsReady);
    EXPECT_TRUE(prompt->text->enabled());
    frames(5);
    EXPECT_EQ(scene_name(), "LoadScreenPressToContinue");
    rb::TouchInput::feed_key("Z", false);
    frames(2);
    EXPECT_EQ(scene_name(), "LoadScreenPressToContinue");

    press("Space");
    EXPECT_EQ(scene_name(), "Main_Menu");
}

TEST_F(LoadingScreensTest, ExampleLoadsBigSceneThroughEitherLoadingScreen) {
    load("BigScene");
    scene().find_component<Example>()->Loadlevel();
    EXPECT_TRUE(wait_scene("LoadScreen", 5));
    // BigScene is the scene the test started in, so the loading screen has to be seen first.
    // Otherwise this wait could be met by the old scene.
    EXPECT_TRUE(wait_scene("BigScene"));

    scene().find_component<Example>()->Loadlevel2();
    ASSERT_TRUE(wait_scene("LoadScreenPressToContinue", 5));
    // Leaves time for the load to finish, so that the scene is being held by the prompt and not by
    // the loading itself.
    frames(30);
    EXPECT_EQ(scene_name(), "LoadScreenPressToContinue");  // held until a key
    EXPECT_TRUE(scene().find_component<PressAnyKeyToContinue>()->sceneIsReady);
    press("Escape");
    EXPECT_EQ(scene_name(), "BigScene");
}

TEST_F(LoadingScreensTest, WithoutManualActivationThePromptNeverShows) {
    load("BigScene");
    rb::SceneLoading::load_level("Main_Menu", false, "LoadScreenPressToContinue");
    ASSERT_TRUE(wait_scene("LoadScreenPressToContinue", 5));
    frames(1);
    auto* prompt = scene().find_component<PressAnyKeyToContinue>();
    ASSERT_TRUE(prompt);
    int frames_seen = 0;
    // prompt belongs to the loading screen, so the scene's name is checked before each pass uses
    // the pointer again. The loop ends when the target takes over by itself.
    for (; frames_seen < 600 && scene_name() == "LoadScreenPressToContinue"; ++frames_seen) {
        EXPECT_FALSE(prompt->sceneIsReady);
        EXPECT_FALSE(prompt->text->enabled());
        frames(1);
    }
    // Ensures that the checks in the loop really ran on more than one frame of the loading screen.
    EXPECT_GT(frames_seen, 1);
    EXPECT_EQ(scene_name(), "Main_Menu");
}

}  // namespace
}  // namespace game::test
