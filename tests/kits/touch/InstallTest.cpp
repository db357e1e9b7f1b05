// The installers of the touch kit and the platform services, as the program calls them.
#include "engine/platform/Platform.h"
#include "kits/registry/KitComponents.h"
#include "tests/kits/touch/TouchFixture.h"

namespace rb::test {
namespace {

TEST_F(TouchTest, InstalledTheKitReadsInputAtTheStartOfEveryFrame) {
    write("content/rig.yaml", "format: 1\nbuttons:\n  Fire: [mouse:left]\n  Jump: [key:Space]\n");
    // The player's file names only Jump, so Fire keeps its shipped mouse button while Jump moves
    // from key:Space to key:J, the key fed below.
    write("data/rig.yaml", "format: 1\nbuttons:\n  Jump: [key:J]\n");
    KitSetup setup;
    setup.content_dir = (dir_ / "content").string();
    setup.data_dir = (dir_ / "data").string();
    install_touch_kit(setup);
    TouchInput::feed_device("mouse:left", 1);
    TouchInput::feed_device("key:J", 1);
    // The engine is stepped instead of calling the fixture's frame(), so the presses can be seen
    // only if the installed kit takes the input in itself.
    Engine::get().step(1.0 / 60.0);
    EXPECT_TRUE(TouchInput::get_button_down("Fire"));
    EXPECT_TRUE(TouchInput::get_button_down("Jump")) << "the player's override was not read";
    // Nothing is fed before this step, so the press edge ends while the button stays held.
    Engine::get().step(1.0 / 60.0);
    EXPECT_FALSE(TouchInput::get_button_down("Fire"));
    EXPECT_TRUE(TouchInput::get_button("Fire"));
}

TEST_F(TouchTest, InstalledPlatformServicesFollowTheBuildSettings) {
    // The fixture does not reset the platform state, which outlives a test, so this test clears it
    // before and after.
    Platform::reset();
    write("content/settings.yaml",
          "format: 1\nscenes: [Main_Menu]\nplatform:\n  current: Android\nlinks:\n  rateUsLink: \"https://example.com/rate\"\n");
    KitSetup setup;
    setup.headless = false;
    setup.content_dir = (dir_ / "content").string();
    install_platform_services(setup);
    EXPECT_EQ(Platform::current(), "Android");
    EXPECT_EQ(Platform::setting("links.rateUsLink"), "https://example.com/rate");
    ASSERT_EQ(Platform::settings().scenes.size(), 1u);
    int opened = 0;
    Platform::set_url_opener([&](const std::string&) { return ++opened, true; });
    EXPECT_TRUE(Platform::open_url(Platform::setting("links.rateUsLink")));
    EXPECT_EQ(opened, 1) << "a windowed run opens addresses";
    Platform::reset();
}

}  // namespace
}  // namespace rb::test
