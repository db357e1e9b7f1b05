// The cursor while the player plays: captured for mouse look, free on every screen around play.
#include <functional>

#include "game/level/UI_Custom.h"
#include "tests/game/player/PlayerFixture.h"

namespace game::test {
namespace {

using rb::TouchInput;

// Checks that the cursor is locked and hidden while the player is in play, and unlocked and
// visible otherwise. Each test loads a player, changes one condition, usually runs a frame so the
// game can react, and compares both cursor flags, which must stay opposite to each other.
class CursorLockTest : public PlayerTest {
protected:
    static UI_Custom& hud() { return first<UI_Custom>(); }
    static void expect_captured(bool captured, const char* when) {
        EXPECT_EQ(TouchInput::cursor_locked(), captured) << when;
        EXPECT_EQ(TouchInput::cursor_visible(), !captured) << when;
    }
};

TEST_F(CursorLockTest, CapturedOnlyWhilePlaying) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        std::function<void()> back;  // empty: no way back in this case
    };
    const Case cases[] = {
        {"HUD pause", [] { hud().pauseGameplay(); }, [] { hud().resume(); }},
        {"back-key pause flag", [] { MainMenusStatics::GameIsPaused = true; },
         [] { MainMenusStatics::GameIsPaused = false; }},
        {"time frozen", [] { rb::Time::set_time_scale(0); }, [] { rb::Time::set_time_scale(1); }},
        {"in-level settings", [] { hud().Settings(); }, [] { hud().ok_setting2(); }},
        {"supply box panel", [] { at("/HUD/ItemPanels/itempenal3").set_active(true); },
         [] { at("/HUD/ItemPanels/itempenal3").set_active(false); }},
        {"level complete", [] { hud().show_levelComplete(); }, {}},
        {"level failed", [] { hud().show_levelFailed(); }, {}},
        {"restarting", [] { player().restarting = true; }, {}},
        {"dead", [] { player().die(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Time scale and pause flag are static, so both are reset before the load; otherwise a
        // case with no way back could leave the next one starting outside play.
        rb::Time::set_time_scale(1);
        MainMenusStatics::GameIsPaused = false;
        load_player();
        ASSERT_TRUE(input().playing());
        expect_captured(true, "playing");
        c.leave();
        frames(1);
        EXPECT_FALSE(input().playing());
        expect_captured(false, "after leaving play");
        // An empty std::function tests false, and calling it would throw, so one-way cases end
        // here.
        if (!c.back) continue;
        c.back();
        frames(1);
        expect_captured(true, "back in play");
    }
}

TEST_F(CursorLockTest, FreedWhenThePlayerGoes) {
    load_player();
    expect_captured(true, "playing");
    at("/Player").set_active(false);
    // No frame runs before this check: deactivating the player must free the cursor by itself.
    // Capturing it again below is given a frame.
    expect_captured(false, "player deactivated");
    at("/Player").set_active(true);
    frames(1);
    expect_captured(true, "player back");

    // The main menu has no player: the scene change alone must free the cursor.
    rb::Engine::get().set_scene(std::make_unique<rb::Scene>("MainMenu"));
    frames(2);
    expect_captured(false, "after the level ended");
}

TEST_F(CursorLockTest, NoHudMeansNoCapture) {
    load_player();
    // The HUD object stays in the scene; only the static handle to it is emptied.
    UI_Custom::_instance = {};
    frames(1);
    expect_captured(false, "no HUD");
}

}  // namespace
}  // namespace game::test
