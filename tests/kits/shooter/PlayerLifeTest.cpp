// The player's hit points, healing, death with its fade, the restart, and bullet time.
#include "ShooterFixture.h"

#include "engine/ui/Gui.h"

namespace rb::test {
namespace {

// Follows the player from damage and healing to death, restart and slow motion. make() swaps the
// engine's scene factory for one that notes the requested name and hands back no scene, so a
// reload can be checked without building a level. Hooks look at the state in the middle of a death
// or restart, where the order of steps matters, and the checks after them look at the outcome. The
// time scale is shared by bullet time, pausing and restarting, so many tests end by checking who
// left it at what value.
class PlayerLife : public ShooterTest {
protected:
    FpsPlayer* player = nullptr;
    PlayerInput* input = nullptr;
    std::vector<std::string> reloads;  // scenes the engine was asked to build

    void make(bool reload_after_fade = true) {
        arena(std::string("  - prefab: Player\n    name: Player\n    components:\n      - {class: FpsPlayer, reload_after_fade: ") +
              (reload_after_fade ? "true" : "false") + "}\n");
        // The factory captures the fixture itself, so it may be called only while the test is
        // alive.
        Engine::get().scene_factory = [this](const std::string& name) {
            reloads.push_back(name);
            return std::unique_ptr<Scene>();
        };
        player = &on<FpsPlayer>("/Player");
        input = &on<PlayerInput>("/Player");
        frames(1);
    }
    static DamageInfo hit(float amount) {
        DamageInfo d;
        d.amount = amount;
        return d;
    }
    // Counts exact clip names in the shared list of played sounds, which lets a hook tell whether
    // a sound came before or after it.
    static int plays(const std::string& clip) {
        return static_cast<int>(std::count(Sound::played().begin(), Sound::played().end(), clip));
    }
};

TEST_F(PlayerLife, HealStaysWithinTheMaximum) {
    make();
    // 70 + 50 would be 120 and stops at 100; 99.5 + 0.25 stays below the limit and is kept
    // exactly. A negative amount is ignored rather than taken off, so 40 stays 40.
    struct Case {
        float hp, amount, after;
    } cases[] = {{50, 20, 70}, {70, 50, 100}, {100, 50, 100}, {99.5f, 0.25f, 99.75f}, {40, -10, 40}, {40, 0, 40}};
    for (const Case& c : cases) {
        player->hit_points = c.hp;
        player->heal(c.amount, false);
        EXPECT_FLOAT_EQ(player->hit_points, c.after) << c.hp << " + " << c.amount;
    }
}

TEST_F(PlayerLife, FoodAndDrinkHealOverTimeAndStillStopAtTheMaximum) {
    make();
    player->hit_points = 60;
    // With true the amount is spread over time. After half a second part of the 30 has arrived,
    // and after 2.5 s the total is 90, no more.
    player->heal(30, true);
    EXPECT_FLOAT_EQ(player->hit_points, 60) << "not all at once";
    seconds(0.5);
    EXPECT_GT(player->hit_points, 65);
    EXPECT_LT(player->hit_points, 90);
    seconds(2);
    EXPECT_NEAR(player->hit_points, 90, 1e-3);
    player->heal(50, true);
    seconds(3);
    EXPECT_FLOAT_EQ(player->hit_points, 100);
}

TEST_F(PlayerLife, DiesOnceWhenHitPointsFallBelowOne) {
    make();
    int dying = 0, reports = 0;
    // The two hooks fix the order of a death: dying hook, death sound and end of bullet time,
    // report hook, then the fade. A game that hooks in relies on which side of these steps it is
    // called.
    ShooterHooks::player_dying.push_back([&](FpsPlayer& p) {
        ++dying;
        EXPECT_TRUE(p.dead);
        EXPECT_EQ(plays("death"), 0) << "before the kit's own death handling";
    });
    ShooterHooks::player_death_report.push_back([&](FpsPlayer&) {
        ++reports;
        EXPECT_EQ(plays("death"), 1) << "after the death sound";
        EXPECT_FALSE(BulletTime::active()) << "after bullet time has ended";
        EXPECT_FLOAT_EQ(player->fade, 0) << "before the fade";
    });
    // Started so that the death has a bullet time to end.
    player->start_bullet_time(10);
    // 100 - 99 leaves exactly 1, which is still alive. The next half point leaves 0.5 and kills,
    // so death does not wait for zero.
    EXPECT_TRUE(player->apply_damage(hit(99)));
    EXPECT_FALSE(player->dead) << "one hit point left is alive";
    EXPECT_TRUE(player->apply_damage(hit(0.5f)));
    EXPECT_TRUE(player->dead) << "0.5 is below 1";
    EXPECT_EQ(dying, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1) << "bullet time ended";
    // Once dead, damage is refused and reported as such, and die() does nothing, so neither the
    // hooks nor the sound run twice.
    EXPECT_FALSE(player->apply_damage(hit(30)));
    player->die();
    EXPECT_EQ(dying, 1);
    EXPECT_EQ(plays("death"), 1);
    EXPECT_FLOAT_EQ(player->hit_points, 0.5f);
    player->heal(50, false);
    EXPECT_FLOAT_EQ(player->hit_points, 0.5f) << "the dead are not healed";
}

TEST_F(PlayerLife, DeathStopsMovementAndFadesOutThenReloadsOnlyWhenSetTo) {
    for (bool reload : {true, false}) {
        SCOPED_TRACE(reload ? "reload after fade" : "no reload");
        reloads.clear();
        make(reload);
        // Forward stays held through the death, so standing still afterwards is the death's effect
        // and not a lack of input.
        input->moveY = 1;
        seconds(0.5);
        player->apply_damage(hit(500));
        Vec3 at = player->transform().position();
        seconds(1.0);
        EXPECT_NEAR(distance(player->transform().position(), at), 0, 1e-3) << "no movement once dead";
        // The fade takes 1.2 s: after 1 s it is at about 0.83, and after 1.25 s it is full. The
        // reload is asked for only then.
        EXPECT_NEAR(player->fade, 1.0 / 1.2, 0.03);
        EXPECT_TRUE(reloads.empty());
        seconds(0.25);
        EXPECT_FLOAT_EQ(player->fade, 1);
        EXPECT_EQ(reloads, reload ? std::vector<std::string>{"Test"} : std::vector<std::string>{});
    }
}

TEST_F(PlayerLife, RestartReportsFirstThenSetsTimeScaleOneFadesAndReloads) {
    make();
    bool reported = false;
    ShooterHooks::player_restart.push_back([&](FpsPlayer& p) {
        reported = true;
        EXPECT_TRUE(p.restarting);
        EXPECT_FLOAT_EQ(Time::time_scale(), 0.5f) << "before the time scale is reset";
    });
    // A scale other than 1 makes the order visible: the hook must still see 0.5, and the caller
    // sees 1 as soon as restart_level() returns.
    Time::set_time_scale(0.5f);
    player->restart_level();
    EXPECT_TRUE(reported);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    seconds(1.3);
    EXPECT_EQ(reloads, std::vector<std::string>{"Test"});
}

TEST_F(PlayerLife, BulletTimeSlowsTheGameAndGivesTheTimeScaleBack) {
    make();
    press(*input, &PlayerInput::bulletTimePress);
    EXPECT_TRUE(player->bullet_time_active());
    EXPECT_FLOAT_EQ(Time::time_scale(), player->bullet_time_scale);
    // The length is not stretched by the slow motion. Counted in game time at a scale of 0.5, it
    // would last twice as long and still be running after the next wait.
    seconds(player->bullet_time_length - 0.2);
    EXPECT_FLOAT_EQ(Time::time_scale(), player->bullet_time_scale) << "counted in real time";
    seconds(0.3);
    EXPECT_FALSE(player->bullet_time_active());
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);

    // A second press ends it early; a request with a duration lasts that long.
    press(*input, &PlayerInput::bulletTimePress);
    press(*input, &PlayerInput::bulletTimePress);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    player->start_bullet_time(1);
    seconds(0.9);
    EXPECT_FLOAT_EQ(Time::time_scale(), player->bullet_time_scale);
    seconds(0.2);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
}

TEST_F(PlayerLife, BulletTimeWaitsThroughAPauseAndLeavesOtherTimeScalesAlone) {
    make();
    player->start_bullet_time(1);
    Time::set_time_scale(0);  // paused
    // Five seconds at scale 0 use up none of the one second asked for.
    seconds(5);
    EXPECT_TRUE(BulletTime::active());
    // The resume has to restore the slow scale itself; any other value but zero would count as
    // somebody else's.
    Time::set_time_scale(player->bullet_time_scale);  // resumed into slow motion
    seconds(1.1);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);

    player->start_bullet_time(1);
    Time::set_time_scale(0.8f);  // someone else takes the clock
    // One frame is enough for bullet time to notice the foreign scale and give up. It then must
    // not put the scale back to 1 when its second would have run out.
    frames(1);
    EXPECT_FALSE(BulletTime::active());
    seconds(2);
    EXPECT_FLOAT_EQ(Time::time_scale(), 0.8f);
}

TEST_F(PlayerLife, BulletTimeEndsWithItsScene) {
    make();
    // With no end of its own, this one can be stopped here only by the change of scene.
    player->start_bullet_time(0);  // until stopped
    // `player` belonged to the replaced scene, so the checks after this read shared state only.
    Engine::get().set_scene(std::make_unique<Scene>("Next"));
    EXPECT_FALSE(BulletTime::active());
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
}

TEST_F(PlayerLife, TheBuiltInMenuPausesAndItsRestartButtonRestarts) {
    make();
    RecordingGui gui;
    Engine::get().set_gui(&gui);
    player->built_in_menu = true;
    bool restarted = false;
    ShooterHooks::player_restart.push_back([&](FpsPlayer&) { restarted = true; });
    press(*input, &PlayerInput::pausePress);
    EXPECT_TRUE(player->menu_open);
    EXPECT_FLOAT_EQ(Time::time_scale(), 0);
    // The press is picked up when the menu is next drawn, hence the frame after it.
    gui.press("RESUME");
    frames(1);
    EXPECT_FALSE(player->menu_open);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    press(*input, &PlayerInput::menuPress);
    gui.press("RESTART LEVEL");
    frames(1);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(player->restarting);
    // The menu had stopped time, so the restart must set it going again.
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    seconds(1.3);
    EXPECT_EQ(reloads, std::vector<std::string>{"Test"});
    // The engine holds a pointer to a local object, which must be taken back before the test
    // returns.
    Engine::get().set_gui(nullptr);
}

}  // namespace
}  // namespace rb::test
