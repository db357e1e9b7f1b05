// The desktop HUD (crosshair, health bar, marks, red edges) is drawn for the scene's player
// only while the game shows its own play layers.
#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/desktop/Hud.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/shooter/FpsPlayer.h"
#include "tests/desktop/SceneText.h"

namespace rb::desktop {
namespace {

// Builds a scene from YAML text on a freshly reset engine, so nothing carries over between cases.
// Components are registered before the build because the text names the FpsPlayer class.
std::unique_ptr<Scene> build(const std::string& text) {
    Engine::get().reset();
    Log::clear();
    Log::set_echo(false);
    register_all_components();
    return test::build_scene_text("HudTest", text);
}

TEST(Hud, DrawnForThePlayerOnlyWhileTheGamesPlayLayersShow) {
    const char* player = "  - {name: Player, tag: Player, components: [{class: FpsPlayer}]}\n";
    struct Case {
        const char* what;
        // YAML placed after the player's entry; its two-space indent makes it a sibling in the
        // same objects list.
        const char* hud;
        bool drawn;
    } cases[] = {
        {"play layers shown", "  - {name: HUD, children: [{name: hudconvas}]}\n", true},
        {"play layers hidden (level complete, fly-by)", "  - {name: HUD, children: [{name: hudconvas, active: false}]}\n", false},
        {"the whole HUD hidden", "  - {name: HUD, active: false, children: [{name: hudconvas}]}\n", false},
        {"a scene without the game's HUD", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Scene> scene = build(std::string("format: 1\nobjects:\n") + player + c.hud);
        ASSERT_TRUE(scene);
        // The player is the same in each case, so a null result can only come from the HUD
        // objects. An inactive parent hides hudconvas too, while a missing HUD counts as shown.
        EXPECT_EQ(Hud::player_of(*scene) != nullptr, c.drawn);
    }
}

}  // namespace
}  // namespace rb::desktop
