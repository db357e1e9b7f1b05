// Enemy and companion brains: sight, hearing, chasing and shooting, patrols, following.
#include "ShooterFixture.h"

namespace rb::test {
namespace {

// Puts soldiers and a companion into small arenas written as scene text, lets time run, and reads
// what their brains decided from the state, the sight flag and the shot counters. Noise, damage
// and orders are given directly to the weapon, player or brain, so each behaviour can be provoked
// without playing a whole fight. Where a test needs only one sense or one side to act, distance,
// facing or a zero range keeps the others out of it. Objects are looked up again by path after
// each new arena.
class Npc : public ShooterTest {
protected:
    // The player at the origin facing +Z, one soldier `at`, facing `yaw` degrees.
    void make(const std::string& at, float yaw, const std::string& extra = "", const std::string& ai = "") {
        // Yaw 180 turns a soldier on the +Z side towards the player. The text in `ai` is pasted in
        // as further NpcAI fields; when it is empty the whole component block is left out and the
        // prefab's own settings stand. `extra` comes last because it holds separate objects.
        arena("  - prefab: Player\n    name: Player\n"
              "  - prefab: EnemySoldier\n    name: Soldier\n    position: " + at + "\n    rotation: [0, " +
              std::to_string(yaw) + ", 0]\n" + (ai.empty() ? "" : "    components:\n      - {class: NpcAI, " + ai + "}\n") +
              extra);
        frames(1);
    }
};

TEST_F(Npc, SeesThroughOpenSpaceButNotThroughWallsOrBehindItself) {
    struct Case {
        const char* what;
        const char* at;
        float yaw;
        const char* extra;
        bool sees;
    } cases[] = {
        {"open ground, facing the player", "[0, 0, 15]", 180, "", true},
        {"a wall between", "[0, 0, 15]", 180, "  - {name: Wall, position: [0, 1.5, 7], scale: [6, 3, 0.4], collider: {shape: box}}\n", false},
        {"a low wall leaves the head and chest in sight", "[0, 0, 15]", 180,
         "  - {name: Wall, position: [0, 0.4, 7], scale: [6, 0.8, 0.4], collider: {shape: box}}\n", true},
        {"facing away", "[0, 0, 15]", 0, "", false},
        {"outside a 60 degree view cone", "[12, 0, 12]", 180, "", false},  // 45 degrees off the axis
        {"beyond sight range", "[0, 0, 50]", 180, "", false},
    };
    // The tall wall covers heights 0 to 3 m and hides the whole player, while the low one ends at
    // 0.8 m. From [12, 0, 12] the player is 45 degrees off the soldier's axis, outside a 60 degree
    // cone that reaches 30 degrees to each side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Just the cone case narrows the view; the rest run with the prefab's angle.
        std::string ai = std::string(c.what) == "outside a 60 degree view cone" ? "view_angle: 60" : "";
        make(c.at, c.yaw, c.extra, ai);
        seconds(0.5);
        auto& npc = on<NpcAI>("/Soldier");
        EXPECT_EQ(npc.saw_target, c.sees);
        EXPECT_EQ(npc.state == NpcState::chase, c.sees);
        // can_see() answers for the line of sight alone. It is expected to be true even for a
        // soldier facing away, outside its cone or 50 m off, and false just for the tall wall,
        // which is recognised here by its position text. saw_target adds those other limits.
        EXPECT_EQ(npc.can_see(*object("/Player"), on<FpsPlayer>("/Player").body_centre()), std::string(c.extra).find("Wall, position: [0, 1.5") == std::string::npos);
    }
}

TEST_F(Npc, HearsGunshotsWithinEarshotAndGoesToLook) {
    struct Case {
        const char* at;
        bool hears;
    } cases[] = {{"[0, 0, -20]", true}, {"[0, 0, -80]", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Behind the player, facing away: it can only hear.
        arena(std::string("  - prefab: Player\n    name: Player\n    components:\n"
                          "      - {class: WeaponInventory, first_weapon: 1, starting_weapons: [1]}\n"
                          "  - prefab: EnemySoldier\n    name: Soldier\n    position: ") +
              c.at + "\n    rotation: [0, 180, 0]\n");
        // Time for the gun to come up, so that the shot below is accepted, and for the soldier to
        // show that it has noticed nothing yet.
        seconds(0.5);
        auto& npc = on<NpcAI>("/Soldier");
        EXPECT_EQ(npc.state, NpcState::idle);
        ASSERT_TRUE(on<WeaponInventory>("/Player").current_weapon()->trigger(true));
        frames(1);
        // Either state counts as hearing, since a soldier that turns at the noise may go straight
        // on to a chase.
        EXPECT_EQ(npc.state == NpcState::alert || npc.state == NpcState::chase, c.hears);
        if (c.hears) {
            seconds(6);
            EXPECT_TRUE(npc.saw_target) << "it came, turned and found the player";
        }
    }
}

TEST_F(Npc, ChasesToItsRangeAndShootsWithFiniteAccuracy) {
    make("[0, 0, 25]", 180);
    auto& npc = on<NpcAI>("/Soldier");
    auto& player = on<FpsPlayer>("/Player");
    // Both values are raised together because the damage is worked out below as the maximum less
    // what is left.
    player.max_hit_points = player.hit_points = 100000;  // survive long enough to count
    seconds(10);
    float d = distance(npc.transform().position(), player.transform().position());
    EXPECT_NEAR(d, npc.preferred_range, 1.0f) << "closed in and stopped";
    EXPECT_TRUE(npc.has_fired);
    EXPECT_GT(npc.shots_fired, 10);
    EXPECT_GT(player.hits_taken, 0);
    EXPECT_LT(player.hits_taken, npc.shots_fired) << "some shots miss";
    // Ties the two records together: 20 hits of 5 would have to cost 100 points, give or take 1.
    // The tolerance grows with the total, as small rounding errors add up over many subtractions
    // from a large number.
    EXPECT_NEAR(player.max_hit_points - player.hit_points, player.hits_taken * npc.damage, 1e-2f * player.hits_taken * npc.damage);
}

TEST_F(Npc, StopsShootingAtADeadPlayerAndDoesNotShootThroughWalls) {
    make("[0, 0, 10]", 180, "  - {name: Wall, position: [0, 1.5, 5], scale: [6, 3, 0.4], collider: {shape: box}}\n");
    seconds(3);
    EXPECT_EQ(on<NpcAI>("/Soldier").shots_fired, 0);
    // Taking away the wall and nothing else shows that it alone was holding the fire at 10 m.
    object("/Wall")->set_active(false);
    seconds(3);
    auto& npc = on<NpcAI>("/Soldier");
    EXPECT_GT(npc.shots_fired, 0);
    on<FpsPlayer>("/Player").die();
    // Counted with no frame run since the death, so a single late shot would show up as a
    // difference.
    int shots = npc.shots_fired;
    seconds(3);
    EXPECT_EQ(npc.shots_fired, shots);
}

TEST_F(Npc, PatrolsItsWaypointsUntilItSeesSomeone) {
    arena(R"(  - {name: A, position: [10, 0, 20]}
  - {name: B, position: [20, 0, 20]}
  - prefab: EnemySoldier
    name: Soldier
    position: [10, 0, 20]
    rotation: [0, 90, 0]
    components:
      - {class: NpcAI, waypoints: [/A, /B], patrol_wait: 0.5}
)");
    frames(1);
    auto& npc = on<NpcAI>("/Soldier");
    EXPECT_EQ(npc.state, NpcState::patrol);
    // Both start beyond the route's ends, 10 and 20, so the first sample replaces them.
    float far_x = 0, back_x = 100;
    for (int i = 0; i < 60 * 16; ++i) {
        frames(1);
        float x = npc.transform().position().x;
        // The return is measured only after 7 s. Taken from the start, the minimum would be 10 at
        // once, because the soldier begins at A, and the check would pass without any walk back.
        if (i < 60 * 7) far_x = std::max(far_x, x);
        else back_x = std::min(back_x, x);
    }
    EXPECT_NEAR(far_x, 20, 0.5f);
    EXPECT_NEAR(back_x, 10, 0.5f) << "and back again";
    EXPECT_NEAR(npc.transform().position().y, 0, 0.05f) << "on the ground all the way";
}

TEST_F(Npc, TheCompanionFollowsThePlayerAndFightsEnemiesNearThem) {
    arena(R"(  - prefab: Player
    name: Player
  - prefab: Companion
    name: Buddy
    position: [3, 0, -2]
  - prefab: EnemySoldier
    name: Soldier
    position: [-2, 0, 26]
    rotation: [0, 180, 0]
    components:
      - {class: NpcAI, damage: 0, sight_range: 0}
)");
    frames(1);
    auto& buddy = on<NpcAI>("/Buddy");
    EXPECT_EQ(buddy.state, NpcState::idle) << "waits until asked to follow";
    // Following begins on request. The player is then moved 10 m off, so the companion has to
    // travel to get within its distance.
    buddy.FollowPlayer(true);
    auto& player = on<FpsPlayer>("/Player");
    player.transform().set_position({-10, 0, 0});
    seconds(6);
    EXPECT_EQ(buddy.state, NpcState::follow);
    float d = distance(buddy.transform().position(), player.transform().position());
    EXPECT_LT(d, buddy.follow_distance + 1.2f);
    EXPECT_GT(d, buddy.follow_distance - 0.5f) << "keeps a little distance";
    // With the player at x -10 the soldier is about 27 m from them, and the companion leaves it
    // alone.
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Soldier").hit_points, 100) << "the soldier is far from the player";

    // The player walks up to the soldier: now it is near them, and the companion fights.
    player.transform().set_position({2, 0, 16});
    // From the new place the soldier is about 10.8 m from the player. Its own sight range and
    // damage are zero, so the fight is the companion's doing.
    seconds(8);
    EXPECT_TRUE(buddy.has_fired);
    EXPECT_LT(on<CharacterDamage>("/Soldier").hit_points, 100);
}

// Forty soldiers sent to look at one spot gather round it and search from where the crowd
// lets them: they come up against those already there instead of pressing into one heap
// (without that, all forty stood within 1.6 m of the spot), and gathered, they stand.
TEST_F(Npc, ACrowdSentToOneSpotGathersRoundItWithoutPilingUp) {
    // The player stands 100 m from the spot, where no soldier is meant to see it and break off the
    // search.
    std::string y = "  - prefab: Player\n    name: Player\n    position: [0, 0, -100]\n";
    // Rows of eight, 1.5 m apart: soldier 39 is in column 7 of row 4, at x 4.5 and z 26. The long
    // search time keeps them from giving up before they are measured.
    for (int i = 0; i < 40; ++i)
        y += "  - prefab: EnemySoldier\n    name: S" + std::to_string(i) + "\n    position: [" +
             std::to_string(-6.0f + 1.5f * static_cast<float>(i % 8)) + ", 0, " +
             std::to_string(20.0f + 1.5f * static_cast<float>(i / 8)) +
             "]\n    components:\n      - {class: NpcAI, search_time: 100}\n";
    arena(y);
    frames(1);
    const Vec3 spot{0, 0, 0};
    for (NpcAI* n : NpcAI::all()) n->wake(spot);
    seconds(14);
    std::vector<Vec3> before;
    // Positions are matched by index later, which needs all() to keep its order over the next
    // second.
    for (NpcAI* n : NpcAI::all()) before.push_back(n->transform().position());
    seconds(1);
    int still = 0, searching = 0;
    float widest = 0;
    const auto& all = NpcAI::all();
    ASSERT_EQ(all.size(), 40u);
    for (size_t i = 0; i < all.size(); ++i) {
        const Vec3 p = all[i]->transform().position();
        widest = std::max(widest, distance(p, spot));
        // The comparison adds 1 for a soldier that moved less than 5 cm in that second.
        still += distance(p, before[i]) < 0.05f;
        searching += all[i]->state == NpcState::alert;
    }
    EXPECT_EQ(searching, 40);
    EXPECT_GT(widest, 3.5f) << "gathered round the spot, not heaped on it";
    EXPECT_LT(widest, 8.0f) << "but close round it";
    // Up to four may still be shuffling for room.
    EXPECT_GE(still, 36) << "gathered, they stand";
}

}  // namespace
}  // namespace rb::test
