// The game's additions to the shooter kit: the starting loadout, the death and restart
// reports, the characters' death event, kill camera and marker, and the ammunition text.
#include "engine/core/ContentError.h"
#include "game/level/AmmoBullets.h"
#include "game/level/LevelHandler.h"
#include "game/level/UI_Custom.h"
#include "game/player/CharacterDeath.h"
#include "kits/shooter/AmmoDisplay.h"
#include "kits/shooter/CharacterDamage.h"
#include "tests/game/player/PlayerFixture.h"

namespace game::test {
namespace {

using rb::Prefs;

// The index is the number in the store key, so "weapon_3" goes with k_guns[3], the AK47Rifle.
// Entry 0 has no key in the checks below, which run from 1 to 6.
const char* const k_guns[7] = {"Melee", "Pistol", "M4Rifle", "AK47Rifle", "MP5Smg", "SniperRifle", "PumpShotgun"};

class LoadoutTest : public PlayerTest {};

// Each row starts a whole new level from its own store and compares the keys, the owned flags and
// the slot in hand with the row. In the third row weapon_1 is set and 3 is chosen: after the start
// weapon_1 and weapon_3 exist, the other four keys do not, and slot 3 is in hand.
TEST_F(LoadoutTest, FromTheStoreKeys) {
    struct Case {
        const char* what;
        int chosen;                  // "weapon_numbers", or -1 for absent
        std::vector<int> before;     // loadout keys at 1 before the level
        std::vector<int> after;      // ... and after its start
        int in_hand;
    };
    const Case cases[] = {
        {"nothing chosen yet", -1, {}, {}, 0},
        {"absent, an earlier choice still owned", -1, {4}, {4}, 0},
        {"chosen joins the earlier ones", 3, {1}, {1, 3}, 3},
        {"chosen again", 2, {2}, {2}, 2},
        {"every gun unlocked", 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Besides the keys of the row before, this drops the "weapon_numbers" of 2 that SetUp
        // wrote. Without it the two rows with -1 would start with the M4 chosen.
        Prefs::current().clear();
        if (c.chosen >= 0) Prefs::SetInt("weapon_numbers", c.chosen);
        for (int k : c.before) Prefs::SetInt("weapon_" + std::to_string(k), 1);
        load_player();
        for (int k = 1; k <= 6; ++k) {
            const bool in = std::find(c.after.begin(), c.after.end(), k) != c.after.end();
            const std::string key = "weapon_" + std::to_string(k);
            // The check is for the key itself, not its value: a gun that is not owned must leave
            // no key at all, not even one at 0.
            EXPECT_EQ(Prefs::HasKey(key), in) << key;
            EXPECT_EQ(weapon(k_guns[k]).owned, in) << k_guns[k];
        }
        EXPECT_TRUE(weapon("Melee").owned);  // the kit's own
        EXPECT_EQ(inventory().first_weapon, c.chosen < 0 ? 0 : c.chosen);
        EXPECT_EQ(inventory().current_slot, c.in_hand);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

// A key at 1 for a gun the scene left out is a content error of the loadout; the kit's own
// start-up still runs.
TEST_F(LoadoutTest, MissingGunObjectIsAContentError) {
    Prefs::SetInt("weapon_numbers", 3);
    // The extra list entry is added to the player's components and leaves gun 3 without an object.
    // The key is still written and the error is reported once, but the hand stays on slot 0
    // although 3 was chosen.
    load_player({}, "      - {class: StartingLoadout, gun_3: null}\n");
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(Prefs::GetInt("weapon_3"), 1);
    EXPECT_EQ(inventory().current_slot, 0);
}

class DeathReportTest : public PlayerTest {
protected:
    // Picks the two report lines out of the whole log in the order they were written, so a test
    // can compare the exact sequence whatever else was logged. The log is not emptied here, so
    // counts add up over a test.
    static std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (l == "Player Is Dead Hahahha" || l == "Wafaat pa gaya Player :P") out.push_back(l);
        return out;
    }
};

TEST_F(DeathReportTest, DeathReachesTheLevelController) {
    load_player(level_stage());
    // Sounds played while the scene started are forgotten, so that the list below can be compared
    // as a whole with the single "death".
    rb::Sound::clear_played();
    player().die();
    EXPECT_EQ(reports(), (std::vector<std::string>{"Player Is Dead Hahahha", "Wafaat pa gaya Player :P"}));
    EXPECT_EQ(rb::Sound::played(), (std::vector<std::string>{"death"}));
    player().die();  // once only
    EXPECT_EQ(reports().size(), 2u);
    // The two waits put the failure panel's appearance between 0.9 and 1.1 seconds after the
    // death.
    seconds(0.9);
    EXPECT_FALSE(first<UI_Custom>().LevelFailed->active_self());
    seconds(0.2);
    EXPECT_TRUE(first<UI_Custom>().LevelFailed->active_self());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(DeathReportTest, RestartReportsWithoutTheDeathLine) {
    load_player(level_stage());
    // Restarting from a stopped clock must set the time scale back to 1, or the game would stay
    // frozen. Of the two report lines only the second is expected, as nobody died.
    rb::Time::set_time_scale(0);
    player().restart_level();
    EXPECT_EQ(reports(), (std::vector<std::string>{"Wafaat pa gaya Player :P"}));
    EXPECT_EQ(rb::Time::time_scale(), 1);
}

// Only the game's player reports: a kit player (no InputControl) in the same scene dies as
// the kit has it.
TEST_F(DeathReportTest, AKitPlayerReportsNothing) {
    // The level controller is present here, so the silence below cannot come from its absence. The
    // second player is reached by its path because player() returns just the first one found.
    load_player(level_stage() + "  - prefab: Player\n    name: Other\n    tag: Untagged\n    position: [20, 0, 0]\n");
    rb::FpsPlayer& other = at("/Other").require_component<rb::FpsPlayer>();
    other.die();
    EXPECT_TRUE(other.dead);
    EXPECT_TRUE(reports().empty());
    other.restart_level();
    EXPECT_TRUE(reports().empty());
}

// No stage is passed, so the scene has no LevelHandler. The first line still comes out, the second
// does not, and one error is recorded; the player must end up dead and fading regardless.
TEST_F(DeathReportTest, NoLevelControllerIsAContentError) {
    load_player();
    player().die();
    EXPECT_EQ(reports(), (std::vector<std::string>{"Player Is Dead Hahahha"}));
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(player().dead);
    seconds(0.5);
    EXPECT_GT(player().fade, 0);  // the kit's fade goes on
}

// A character without a brain, so that nothing else draws random numbers: a marker, a kill
// camera, and either two ragdoll bodies or none.
std::string character(const std::string& name, float chance, float slow_time, bool ragdoll,
                      const std::string& death_sound = "death",
                      const std::string& on_die = "[\"/Stage#LevelHandler.enemy_killed\"]") {
    // For the name "A" this is [/A/Legs, /A/Torso]. The two parts are created below in either
    // case; without a ragdoll they are just not listed as its bodies.
    std::string bodies = ragdoll ? "[/" + name + "/Legs, /" + name + "/Torso]" : "[]";
    std::string s = "  - name: " + name + "\n"
                    "    position: [0, 0, 8]\n"
                    "    components:\n"
                    "      - {class: CharacterDamage, hit_points: 50, slow_motion_chance: " + std::to_string(chance) +
                    ", slow_motion_time: " + std::to_string(slow_time) + ", death_sound: \"" + death_sound +
                    "\", ragdoll_bodies: " + bodies + "}\n"
                    "      - {class: CharacterDeath, onDie: " + on_die + "}\n"
                    "    children:\n"
                    "      - {name: Marker, position: [0, 2.3, 0]}\n"
                    "      - {name: KillCam, active: false, components: [{class: Camera, depth: 5}]}\n";
    for (const char* part : {"Legs", "Torso"})
        s += std::string("      - name: ") + part + "\n"
             "        tag: Flesh\n"
             "        position: [0, " + (std::string(part) == "Legs" ? "0.45" : "1.2") + ", 0]\n"
             "        collider: {shape: box, size: [0.4, 0.6, 0.3], layer: 8}\n"
             "        components: [{class: Rigidbody, mass: 30, is_kinematic: true}]\n";
    // The default on_die points at the LevelHandler on /Stage, so a scene using it needs
    // level_stage(). A scene without a stage has to pass "[]" instead.
    return s;
}

class CharacterDeathTest : public PlayerTest {
protected:
    void stage(const std::string& characters) { load_player(level_stage() + characters); }
    static rb::CharacterDamage& body(const std::string& name) { return at("/" + name).require_component<rb::CharacterDamage>(); }
    static CharacterDeath& death(const std::string& name) { return at("/" + name).require_component<CharacterDeath>(); }
    // 1000 damage against 50 hit points makes one call enough to kill. The attacker is filled in
    // only for a hit by the player; otherwise it keeps its default.
    static void kill(rb::CharacterDamage& c, bool by_player = true) {
        rb::DamageInfo hit;
        hit.amount = 1000;
        hit.by_player = by_player;
        if (by_player) hit.attacker = &player().game_object();
        c.apply_damage(hit);
    }
};

// The scene text gives CharacterDeath nothing but onDie, so both references must have been found
// among the character's children at start-up. The camera has to stay off until a kill turns it on.
TEST_F(CharacterDeathTest, StartUpFindsMarkerAndKillCamera) {
    stage(character("A", 0, 0, true));
    EXPECT_EQ(death("A").prismfor.get(), &at("/A/Marker"));
    EXPECT_EQ(death("A").enemycam.get(), &at("/A/KillCam"));
    EXPECT_FALSE(at("/A/KillCam").active_self());
}

TEST_F(CharacterDeathTest, OnDieIsRaisedOnceAndReachesTheLevel) {
    stage(character("A", 0, 0, true));
    LevelHandler& level = first<LevelHandler>();
    kill(body("A"));
    EXPECT_EQ(level.totalkilled, 1);
    EXPECT_EQ(count_logged("PACK COUNTER: 1"), 1u);
    // A second onDie would raise totalkilled to 2, so the unchanged count shows that the event was
    // not raised again.
    kill(body("A"));  // the dead take no more hits
    EXPECT_EQ(level.totalkilled, 1);
}

// The kill first raises the pack counter through onDie, and the counter is looked at after that: 3
// before becomes 4, which is the one value that leads to a draw. Chance 0 and a kill by someone
// else still use up a draw but show no camera, while 2 or 4 before (3 or 5 after) draw nothing.
TEST_F(CharacterDeathTest, KillCameraTable) {
    struct Case {
        const char* what;
        int counter_before;  // the kill makes it one more, through onDie
        float chance;
        bool by_player;
        bool camera;
        bool draws;  // a random number is drawn
    };
    const Case cases[] = {
        {"the pack's fourth, by the player", 3, 1, true, true, true},
        {"the third", 2, 1, true, false, false},
        {"the fifth", 4, 1, true, false, false},
        {"chance 0", 3, 0, true, false, true},
        {"not by the player", 3, 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage(character("A", c.chance, 1.5f, true));
        first<LevelHandler>().pack_counter = c.counter_before;
        // Seeding twice gives the same sequence twice. The first pass notes its first two values
        // and the second leaves them to the kill, so the next value read afterwards is second_draw
        // if the kill took one number and first_draw if it took none.
        rb::Random::seed(7);
        const float first_draw = rb::Random::value();
        const float second_draw = rb::Random::value();
        rb::Random::seed(7);
        kill(body("A"), c.by_player);
        EXPECT_EQ(first<LevelHandler>().pack_counter, c.counter_before + 1);
        EXPECT_EQ(at("/A/KillCam").active_self(), c.camera);
        EXPECT_EQ(rb::BulletTime::active(), c.camera);
        EXPECT_EQ(rb::Random::value(), c.draws ? second_draw : first_draw);
        EXPECT_TRUE(errors().empty()) << errors().front();
        // Ends the slow motion a row may have started, so that it cannot be mistaken for the next
        // row's.
        rb::BulletTime::stop();
    }
}

// One second of game time, which bullet time stretches: 1.5 real seconds at 0.3 are 0.45
// game seconds, so the camera goes off about 2.05 real seconds after the kill.
TEST_F(CharacterDeathTest, KillCameraShowsForOneSecondOfGameTime) {
    stage(character("A", 1, 1.5f, true));
    first<LevelHandler>().pack_counter = 3;
    kill(body("A"));
    EXPECT_NEAR(rb::Time::time_scale(), player().bullet_time_scale, 1e-6);
    // 1.9 and then 2.2 real seconds lie on both sides of the expected 2.05. By the second check
    // the slow motion is over as well, so the time scale reads 1.
    seconds(1.9);
    EXPECT_TRUE(at("/A/KillCam").active_self());
    seconds(0.3);
    EXPECT_FALSE(at("/A/KillCam").active_self());
    EXPECT_EQ(rb::Time::time_scale(), 1);
}

// The kill camera does not depend on bullet time: with slow_motion_time at 0 it still comes on,
// and the clock keeps its normal rate.
TEST_F(CharacterDeathTest, NoSlowMotionTimeNoBulletTime) {
    stage(character("A", 1, 0, true));
    first<LevelHandler>().pack_counter = 3;
    kill(body("A"));
    EXPECT_TRUE(at("/A/KillCam").active_self());
    EXPECT_FALSE(rb::BulletTime::active());
    EXPECT_EQ(rb::Time::time_scale(), 1);
}

TEST_F(CharacterDeathTest, MarkerGoesWhenTheBodyFallsWithADeathSound) {
    // Loud and Quiet differ only in the death_sound argument and both fall as ragdolls; Plain has
    // no ragdoll bodies.
    stage(character("Loud", 0, 0, true) + character("Quiet", 0, 0, true, "") + character("Plain", 0, 0, false));
    kill(body("Loud"));
    kill(body("Quiet"));
    // The reference is taken before the kill because the object will be gone a frame later and its
    // path could no longer be looked up. An ObjectRef tests false once its object is destroyed.
    rb::ObjectRef plain(&at("/Plain"));
    kill(body("Plain"));
    EXPECT_TRUE(body("Loud").ragdoll);
    EXPECT_FALSE(at("/Loud/Marker").active_self());
    EXPECT_TRUE(body("Quiet").ragdoll);
    EXPECT_TRUE(at("/Quiet/Marker").active_self());
    frames(1);
    EXPECT_FALSE(plain);  // a plain death takes marker and camera with the body
    // Every kind of death reports through onDie, also the one that removes the body.
    EXPECT_EQ(first<LevelHandler>().totalkilled, 3);
}

// The kit's own characters, without the game's additions, die as the kit has them.
TEST_F(CharacterDeathTest, KitCharactersAreLeftAlone) {
    stage("  - {prefab: EnemySoldier, name: Kit, position: [0, 0, 30]}\n");
    // At 3 the next counted death would be the fourth, the one that can bring up the camera. If a
    // kit character took part in the game's additions, the counter would show it here.
    first<LevelHandler>().pack_counter = 3;
    kill(body("Kit"));
    EXPECT_EQ(first<LevelHandler>().pack_counter, 3);
    EXPECT_TRUE(at("/Kit/Marker").active_self());
    EXPECT_FALSE(at("/Kit/KillCam").active_self());
}

// With an empty onDie list the event itself has no target to miss, so the single error comes from
// the kill looking for a level controller. The body must turn into a ragdoll all the same.
TEST_F(CharacterDeathTest, WithoutALevelControllerTheKitsDeathGoesOn) {
    load_player(character("A", 1, 1.5f, true, "death", "[]"));
    kill(body("A"));
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(body("A").ragdoll);
}

class AmmoTextTest : public PlayerTest {};

TEST_F(AmmoTextTest, DisplayTextReachesTheGamesCounter) {
    load_player();  // the M4: 30 in the magazine, 90 carried
    EXPECT_EQ(AmmoBullets::BulletCounter, "Ammo : 30 / 90");
    EXPECT_EQ(at("/HUD/hudconvas/AmmoText").require_component<rb::Text>().text, "Ammo : 30 / 90");
    // Nothing changed, nothing refreshed.
    AmmoBullets::BulletCounter.clear();
    // With magazine and reserve unchanged the emptied text must stay empty; a display that wrote
    // its text each frame would fill it again.
    frames(2);
    EXPECT_EQ(AmmoBullets::BulletCounter, "");
    // Without magazines the text shows the carried rounds alone, so the 30 in the gun are left
    // out. Lowering the reserve from 90 to 89 provides the change that makes the display refresh.
    first<rb::AmmoDisplay>().shows_magazines = false;
    weapon("M4Rifle").carried = 89;
    frames(1);
    EXPECT_EQ(AmmoBullets::BulletCounter, "Ammo : 89");
    // The counter string is checked after the first frame, while the HUD's Text is given one more
    // before it has to show the same.
    frames(1);
    EXPECT_EQ(at("/HUD/hudconvas/AmmoText").require_component<rb::Text>().text, "Ammo : 89");
}

}  // namespace
}  // namespace game::test
