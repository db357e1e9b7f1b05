// The time limit, the escort failure, the clock, the hit-point gauge and the two mirror texts.
#include <cmath>

#include "engine/scene/SceneComponents.h"
#include "kits/shooter/CharacterDamage.h"
#include "game/level/AmmoBullets.h"
#include "game/level/CompanionGauge.h"
#include "game/level/PlayerHealth.h"
#include "game/level/UI_Custom.h"
#include "game/level/gameovertime.h"
#include "game/level/powerbar.h"
#include "game/level/robert_dead.h"
#include "game/level/timer.h"
#include "tests/game/level/LevelFixture.h"

namespace game::test {
namespace {

// One row of the formatting table: a time in seconds and the exact text expected for it.
struct TimeCase {
    float seconds;
    const char* shown;
};

TEST(GameOverTime, ShowsMinutesAndSecondsRoundedToWholeSeconds) {
    // Rounding comes before the split into minutes and seconds, so 59.5 becomes 60 and carries to
    // "01:00", while 59.49 stays at "00:59". Minutes have no upper wrap: 6000 s is "100:00". A
    // half rounds away from zero, so -0.5 becomes -1, with the sign in front of the minutes. The
    // last row expects 16666666 * 60 + 40 = 1,000,000,000 s, so a huge input ends at that ceiling.
    const TimeCase cases[] = {
        {120, "02:00"}, {75, "01:15"}, {9, "00:09"},   {60, "01:00"},   {59.5f, "01:00"}, {59.49f, "00:59"},
        {0.4f, "00:00"}, {0.5f, "00:01"}, {3599, "59:59"}, {6000, "100:00"}, {-0.5f, "-00:01"}, {1e30f, "16666666:40"},
    };
    for (const TimeCase& c : cases) EXPECT_EQ(gameovertime::format_time(c.seconds), c.shown) << c.seconds;
}

// Each test describes a few objects as scene text, stages them inside a full gameplay scene and
// then moves time forward, reading texts, scales and panels as a player would see them.
class TimersTest : public LevelTest {
protected:
    // The text is spliced into the gameplay scene's object list, so it has to keep the two-space
    // list indent used below. The one frame afterwards lets components run before the first check,
    // and it counts as game time.
    void stage(const std::string& objects) {
        load_text(gameplay_scene(objects));
        frames(1);
    }
};

TEST_F(TimersTest, TimeLimitCountsGameTimeAndFailsTheLevel) {
    stage("  - name: Limit\n"
          "    components:\n"
          "      - {class: Text}\n"
          "      - {class: gameovertime, timeText: /Limit}\n");
    // A reference to the live string: later checks see what the component has written since,
    // without another look-up.
    auto& text = at("/Limit").require_component<rb::Text>().text;
    UI_Custom& h = first<UI_Custom>();
    EXPECT_EQ(text, "02:00");  // 120 s less one frame still rounds to two minutes
    // About 59.98 s are left here, which rounds up to a full minute.
    seconds(60);
    EXPECT_EQ(text, "01:00");
    seconds(30);
    EXPECT_EQ(text, "00:30");
    rb::Time::set_time_scale(0);  // paused with 30 s left
    // Longer than the 30 s left, so a countdown that ignored the time scale would have run out
    // here.
    seconds(40);
    EXPECT_EQ(text, "00:30");
    EXPECT_FALSE(h.LevelFailed->active_self());
    rb::Time::set_time_scale(1);
    // 60 + 30 + 29.9 s plus the staging frame is just under 120 s. The 0.2 s that follow cross the
    // limit, so the failure is pinned to that short window.
    seconds(29.9);
    EXPECT_FALSE(h.LevelFailed->active_self());
    seconds(0.2);
    EXPECT_EQ(text, "Game Over");
    EXPECT_TRUE(h.LevelFailed->active_self());
    EXPECT_EQ(rb::Time::time_scale(), 1);  // frozen, then freed by the level-failed screen
    // Shown again every frame while the component stays active.
    h.hide_levelFailed();
    frames(1);
    EXPECT_TRUE(h.LevelFailed->active_self());
    EXPECT_EQ(text, "Game Over");
}

// The component sits on Escort while the body it removes is another object, so switching the body
// off leaves the object that runs the delay active.
TEST_F(TimersTest, EscortDeathRemovesTheBodyAndFailsOneSecondLater) {
    stage("  - name: Robert\n"
          "  - name: Escort\n"
          "    components: [{class: robert_dead, removebody: /Robert}]\n");
    UI_Custom& h = first<UI_Custom>();
    first<robert_dead>().player_Dead();
    EXPECT_TRUE(logged("Wafaat pa gaya Player :P"));
    EXPECT_FALSE(at("/Robert").active_self());
    // 0.95 s and then 0.1 s more bracket the one-second delay. The body is already gone by now;
    // just the panel waits.
    seconds(0.95);
    EXPECT_FALSE(h.LevelFailed->active_self());
    seconds(0.1);
    EXPECT_TRUE(h.LevelFailed->active_self());
}

TEST_F(TimersTest, ClockShowsLocalTimeAndKeepsRunningWhilePaused) {
    rb::LocalTime t{9, 7, 5};
    // Set before staging because the first frame already writes the text. It is set again after
    // each change of t, so the checks do not depend on how the platform holds the value.
    rb::Platform::set_local_time_override(&t);
    stage("  - name: Clock\n"
          "    components:\n"
          "      - {class: Text}\n"
          "      - {class: timer, textClock: /Clock}\n");
    auto& text = at("/Clock").require_component<rb::Text>().text;
    EXPECT_EQ(text, "09:07:05");
    t = {23, 59, 59};
    rb::Platform::set_local_time_override(&t);
    // Time stays frozen for the rest of the test, so both later texts prove that the clock updates
    // per frame and does not depend on game time.
    rb::Time::set_time_scale(0);
    frames(1);
    EXPECT_EQ(text, "23:59:59");
    t = {0, 0, 0};
    rb::Platform::set_local_time_override(&t);
    frames(1);
    EXPECT_EQ(text, "00:00:00");
    const timer& clock = first<timer>();
    // Two digits are a minimum width: 7 gets a zero, 123 is not cut.
    EXPECT_EQ(clock.LeadingZero(7), "07");
    EXPECT_EQ(clock.LeadingZero(12), "12");
    EXPECT_EQ(clock.LeadingZero(123), "123");
}

// Leaves room for the rounding that builds up when directions are derived from rotations.
bool near(const rb::Vec3& a, const rb::Vec3& b) { return rb::distance(a, b) < 1e-4f; }

TEST_F(TimersTest, GaugeFollowsHitPointsAndFacesTheCamera) {
    stage("  - name: Cam\n"
          "    components: [{class: Camera, depth: 10}]\n"  // in front of the player's
          "  - name: Gauge\n"
          "    components: [{class: powerbar, TotalPoint: 100, hitpoint: 80, TextPower: /Gauge/Label}]\n"
          "    children:\n"
          "      - name: Label\n"
          "        components: [{class: Text3D, text: \"\"}]\n");
    // Turned about two axes, so a gauge that followed just one of them would miss the directions
    // below.
    at("/Cam").transform().set_rotation(rb::Quat::euler({20, 35, 0}));
    powerbar& bar = first<powerbar>();
    // 80 of 100 points; the fraction is ready before powerbarset has been called by the test.
    EXPECT_NEAR(bar.power, 0.8f, 1e-6);
    // The camera was turned after the staging frame, so the gauge needs another one to follow it.
    frames(1);
    rb::Transform& gauge = at("/Gauge").transform();
    EXPECT_NEAR(gauge.local_scale().z, 0.8f, 1e-6);
    const rb::Transform& cam = at("/Cam").transform();
    // The gauge's z axis, the one that is scaled, runs along the camera's left and its up axis
    // points back at the camera. The label below takes the camera's own axes instead, which keeps
    // its text upright.
    EXPECT_TRUE(near(gauge.forward(), -cam.right()));
    EXPECT_TRUE(near(gauge.up(), -cam.forward()));
    const rb::Transform& label = at("/Gauge/Label").transform();
    EXPECT_TRUE(near(label.forward(), cam.forward()));
    EXPECT_TRUE(near(label.up(), cam.up()));

    auto& text = at("/Gauge/Label").require_component<rb::Text3D>().text;
    bar.powerbarset(50);
    frames(1);
    EXPECT_EQ(text, "50/100");
    // The bar shrinks along z alone: 50 of 100 gives 0.5 there and leaves x at 1.
    EXPECT_NEAR(gauge.local_scale().x, 1, 1e-6);
    EXPECT_NEAR(gauge.local_scale().z, 0.5f, 1e-6);
    // No frame runs before the next check: powerbarset writes the text itself. Fractions are
    // shown, to seven significant digits in the 33.33333 case.
    bar.powerbarset(62.5f);
    EXPECT_EQ(text, "62.5/100");
    bar.powerbarset(100.0f / 3);
    EXPECT_EQ(text, "33.33333/100");
    // An empty gauge shows no text at all, not "0/100".
    bar.powerbarset(0);
    frames(1);
    EXPECT_EQ(text, "");
    EXPECT_NEAR(gauge.local_scale().z, 0, 1e-6);
}

// The escort's gauge reads the escort's own hit points: full at the start whatever its
// total, then every hit it takes.
TEST_F(TimersTest, CompanionGaugeFollowsTheEscortsHitPoints) {
    // The powerbar is given no total or hit points and the label starts as "100/100", so "150/150"
    // can come only from the escort's CharacterDamage.
    stage("  - name: Cam\n"
          "    components: [{class: Camera, depth: 10}]\n"
          "  - name: Escort\n"
          "    components:\n"
          "      - {class: CharacterDamage, hit_points: 150, death_sound: \"\"}\n"
          "      - {class: CompanionGauge, gauge: /Escort/Gauge}\n"
          "    children:\n"
          "      - name: Gauge\n"
          "        components: [{class: powerbar, TextPower: /Escort/Label}]\n"
          "      - name: Label\n"
          "        components: [{class: Text3D, text: \"100/100\"}]\n");
    auto& text = at("/Escort/Label").require_component<rb::Text3D>().text;
    rb::Transform& gauge = at("/Escort/Gauge").transform();
    auto& body = at("/Escort").require_component<rb::CharacterDamage>();
    frames(1);
    EXPECT_EQ(text, "150/150");
    EXPECT_NEAR(gauge.local_scale().z, 1, 1e-6);
    // 150 - 60 = 90, and 90 / 150 gives the 0.6 scale; the next hit of 15.5 leaves 74.5.
    body.Damage(60);
    frames(1);
    EXPECT_EQ(text, "90/150");
    EXPECT_NEAR(gauge.local_scale().z, 0.6f, 1e-6);
    body.Damage(15.5f);
    frames(1);
    EXPECT_EQ(text, "74.5/150");
    frames(3);  // no hit, no change
    EXPECT_EQ(text, "74.5/150");
}

TEST_F(TimersTest, MirrorTextsKeepTheSceneTextUntilAFirstValue) {
    stage("  - name: AmmoMirror\n"
          "    components: [{class: Text, text: \"Ammo : -\"}, {class: AmmoBullets, txt: /AmmoMirror}]\n"
          "  - name: HealthMirror\n"
          "    components: [{class: Text, text: \"Health : 100\"}, {class: PlayerHealth, txt: /HealthMirror}]\n");
    auto& ammo = at("/AmmoMirror").require_component<rb::Text>().text;
    auto& health = at("/HealthMirror").require_component<rb::Text>().text;
    // Copies, because ammo and health are references to the live texts and would otherwise be
    // compared with themselves.
    const std::string ammo_start = ammo, health_start = health;
    frames(2);
    EXPECT_EQ(ammo, ammo_start);
    EXPECT_EQ(health, health_start);
    // The values are static strings, so a writer needs no reference to the mirror; the component
    // picks them up on the next frame.
    AmmoBullets::BulletCounter = "Ammo : 30 / 90";
    PlayerHealth::HealthCounter = "Health : 42";
    frames(1);
    EXPECT_EQ(ammo, "Ammo : 30 / 90");
    EXPECT_EQ(health, "Health : 42");
}

}  // namespace
}  // namespace game::test
