// Encounter pieces: cover taken and shared, ambushes released by a zone or a hurt member,
// reinforcements arriving by count, time or operation and running their route, snipers.
#include "ShooterFixture.h"
#include "kits/shooter/Encounters.h"

namespace rb::test {
namespace {

class Encounter : public ShooterTest {
protected:
    FpsPlayer& durable_player() {
        auto& p = on<FpsPlayer>("/Player");
        p.max_hit_points = p.hit_points = 1e6f;
        return p;
    }
    static std::string soldier(const std::string& name, const std::string& at, const std::string& ai = "",
                               const std::string& indent = "  ") {
        return indent + "- prefab: EnemySoldier\n" + indent + "  name: " + name + "\n" + indent + "  position: " + at +
               "\n" + indent + "  rotation: [0, 180, 0]\n" +
               (ai.empty() ? "" : indent + "  components:\n" + indent + "    - {class: NpcAI, " + ai + "}\n");
    }
    static float flat_distance(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
    static void kill(const std::string& path) {
        DamageInfo d;
        d.amount = 1e6f;
        d.attacker_position = {0, 1.6f, 0};
        on<CharacterDamage>(path).apply_damage(d);
    }
};

TEST_F(Encounter, SoldiersFightFromFreeCoverThatHidesThemAndCloseInWithout) {
    // Sandbags 14 m out, between the player and three soldiers: two points on the far face
    // hide, the near face's do not; the third soldier has no free point and closes in.
    arena("  - prefab: Player\n    name: Player\n"
          "  - {prefab: KitSandbags, name: Bags, position: [0, 0, 14]}\n" +
          soldier("A", "[-1, 0, 20]") + soldier("B", "[1, 0, 20]") + soldier("C", "[0, 0, 22]"));
    durable_player();
    seconds(8);
    int covered = 0;
    std::vector<const CoverPoint*> held;
    for (const char* n : {"/A", "/B", "/C"}) {
        auto& npc = on<NpcAI>(n);
        ASSERT_EQ(npc.state, NpcState::chase) << n;
        Vec3 p = npc.transform().position();
        if (npc.in_cover) {
            ++covered;
            ASSERT_NE(npc.cover(), nullptr);
            held.push_back(npc.cover());
            EXPECT_GT(p.z, 14.4f) << n << " fights from behind the bags";
            EXPECT_LT(distance(p, npc.cover()->transform().position()), 0.5f);
            EXPECT_TRUE(npc.cover()->hides_from(on<FpsPlayer>("/Player").body_centre()));
        } else {
            EXPECT_EQ(npc.cover(), nullptr);
            EXPECT_NEAR(flat_distance(p), npc.preferred_range, 1.5f) << n << " closed in instead";
        }
    }
    EXPECT_EQ(covered, 2);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_NE(held[0], held[1]) << "one soldier per point";
    EXPECT_GT(on<NpcAI>("/A").shots_fired + on<NpcAI>("/B").shots_fired, 0) << "firing over the bags";

    // cover_range 0: never takes cover.
    arena("  - prefab: Player\n    name: Player\n"
          "  - {prefab: KitSandbags, name: Bags, position: [0, 0, 14]}\n" +
          soldier("A", "[-1, 0, 20]", "cover_range: 0"));
    durable_player();
    seconds(8);
    EXPECT_FALSE(on<NpcAI>("/A").in_cover);
    EXPECT_NEAR(flat_distance(on<NpcAI>("/A").transform().position()), 10, 1.5f);
}

TEST_F(Encounter, AnAmbushLiesInWaitUntilThePlayerEntersItsZoneOrOneIsHurt) {
    struct Case {
        const char* what;
        const char* ambush;
        const char* release;  // "zone", "hurt", "op"
    } cases[] = {
        {"box zone", "zone: /Zone", "zone"},
        {"radius around the group", "radius: 6", "zone"},
        {"hidden until the zone", "zone: /Zone, hidden: true", "zone"},
        {"one hurt wakes all", "zone: /Zone", "hurt"},
        {"released by operation", "zone: /Zone", "op"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two soldiers 15 m away in plain sight; the zone a 4 m box 10 m ahead of the player.
        arena(std::string("  - prefab: Player\n    name: Player\n"
                          "  - {name: Zone, position: [0, 1, 10], scale: [4, 2, 4]}\n"
                          "  - name: Group\n    position: [0, 0, 15]\n    components:\n"
                          "      - {class: Ambush, ") +
              c.ambush + "}\n    children:\n" + soldier("A", "[-1, 0, 0]", "", "      ") +
              soldier("B", "[1, 0, 0]", "", "      "));
        durable_player();
        auto& ambush = on<Ambush>("/Group");
        const bool hidden = std::string(c.ambush).find("hidden") != std::string::npos;
        seconds(3);
        EXPECT_FALSE(ambush.released);
        EXPECT_EQ(object("/Group/A")->active_self(), !hidden);
        if (!hidden) {
            auto& a = on<NpcAI>("/Group/A");
            EXPECT_TRUE(a.waiting);
            EXPECT_FALSE(a.saw_target) << "in plain sight, yet waiting";
            EXPECT_EQ(a.shots_fired, 0);
            EXPECT_NEAR(a.transform().position().z, 15, 1e-3f);
        }
        // The player stands at the edge of the zone, not in it.
        on<FpsPlayer>("/Player").transform().set_position({0, 0, 7.5f});
        seconds(0.5);
        EXPECT_FALSE(ambush.released);
        std::string how = c.release;
        if (how == "zone") on<FpsPlayer>("/Player").transform().set_position({0, 0, 10.5f});
        else if (how == "hurt") {
            DamageInfo d;
            d.amount = 5;
            d.attacker_position = {0, 1.6f, 7.5f};
            on<CharacterDamage>("/Group/B").apply_damage(d);
        } else ambush.Release();
        seconds(3);
        EXPECT_TRUE(ambush.released);
        for (const char* n : {"/Group/A", "/Group/B"}) {
            auto& npc = on<NpcAI>(n);
            EXPECT_TRUE(npc.game_object().active_in_hierarchy()) << n;
            EXPECT_FALSE(npc.waiting) << n;
            EXPECT_TRUE(npc.saw_target) << n;
            EXPECT_GT(npc.shots_fired, 0) << n;
        }
    }
}

TEST_F(Encounter, ReinforcementsArriveByCountTimeOrStepAndRunTheirRoute) {
    struct Case {
        const char* what;
        const char* fields;
        int kills;         // guards killed at 1 s
        bool operation;    // Arrive called at 1 s
        bool arrives_at_2s;
    } cases[] = {
        {"after two kills", "after_kills: 2", 2, false, true},
        {"one kill is not enough", "after_kills: 2", 1, false, false},
        {"after a time", "after_seconds: 1.5", 0, false, true},
        {"on a step", "", 0, true, true},
        {"nothing yet", "after_seconds: 30", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards far off, blind and deaf (out of the fight); reinforcements 28 m off, short
        // sighted, running a route out to the side and round to 12 m in front of the player.
        arena(std::string("  - prefab: Player\n    name: Player\n"
                          "  - {name: R1, position: [15, 0, 22]}\n  - {name: R2, position: [0, 0, 12]}\n"
                          "  - name: Pack\n    children:\n") +
              soldier("G1", "[-20, 0, -25]", "sight_range: 1, hearing_range: 1", "      ") +
              soldier("G2", "[20, 0, -25]", "sight_range: 1, hearing_range: 1", "      ") +
              "      - name: Backup\n        components:\n"
              "          - {class: Reinforcements, group: /Pack/Squad, route: [/R1, /R2], " +
              c.fields +
              "}\n      - name: Squad\n        position: [0, 0, 28]\n        children:\n" +
              soldier("S1", "[-1, 0, 0]", "sight_range: 14", "          ") + soldier("S2", "[1, 0, 0]", "sight_range: 14", "          "));
        durable_player();
        // Backup's object sits beside the squad (not in it); the kills it watches default to its
        // parent, the pack.
        auto& r = on<Reinforcements>("/Pack/Backup");
        seconds(1);
        EXPECT_FALSE(object("/Pack/Squad")->active_self()) << "switched off until it arrives";
        if (c.kills >= 1) kill("/Pack/G1");
        if (c.kills >= 2) kill("/Pack/G2");
        if (c.operation) r.Arrive();
        seconds(1);
        EXPECT_EQ(r.arrived, c.arrives_at_2s);
        EXPECT_EQ(r.kills_seen, std::string(c.fields).find("kills") != std::string::npos ? c.kills : 0);
        EXPECT_EQ(object("/Pack/Squad")->active_self(), c.arrives_at_2s);
        if (!c.arrives_at_2s) continue;
        auto& s1 = on<NpcAI>("/Pack/Squad/S1");
        EXPECT_EQ(s1.state, NpcState::march);
        // The first leg goes to x ~ 15 before turning for the player.
        float max_x = -100;
        for (int i = 0; i < 60 * 30 && !s1.saw_target; ++i) {
            frames(1);
            max_x = std::max(max_x, s1.transform().position().x);
        }
        EXPECT_GT(max_x, 13.0f) << "ran the route's first leg";
        EXPECT_TRUE(s1.saw_target) << "and came for the player";
    }
}

// The kills are counted among whoever is under the watched object at each check: a soldier
// moved in after the checks began counts, one moved out no longer does.
TEST_F(Encounter, ReinforcementsCountTheWatchedAsTheyStandNow) {
    arena(std::string("  - prefab: Player\n    name: Player\n") +
          soldier("Newcomer", "[0, 0, -30]", "sight_range: 1, hearing_range: 1") +
          "  - name: Pack\n    children:\n" +
          soldier("G1", "[-20, 0, -25]", "sight_range: 1, hearing_range: 1", "      ") +
          soldier("Leaver", "[20, 0, -25]", "sight_range: 1, hearing_range: 1", "      ") +
          "      - name: Backup\n        components:\n"
          "          - {class: Reinforcements, group: /Pack/Squad, after_kills: 2}\n"
          "      - name: Squad\n        position: [0, 0, 28]\n        children:\n" +
          soldier("S1", "[0, 0, 0]", "", "          "));
    durable_player();
    auto& r = on<Reinforcements>("/Pack/Backup");
    seconds(0.5);
    object("/Newcomer")->set_parent(object("/Pack"));
    object("/Pack/Leaver")->set_parent(nullptr);
    kill("/Leaver");
    seconds(0.5);
    EXPECT_EQ(r.kills_seen, 0) << "the one killed had left the watch";
    kill("/Pack/G1");
    kill("/Pack/Newcomer");
    seconds(0.5);
    EXPECT_EQ(r.kills_seen, 2);
    EXPECT_TRUE(r.arrived);
}

TEST_F(Encounter, ASniperOnItsTowerSeesFarShootsSlowlyAndStaysPut) {
    arena("  - prefab: Player\n    name: Player\n"
          "  - {prefab: KitWatchTower, name: Tower, position: [0, 0, 70], rotation: [0, 180, 0]}\n"
          "  - prefab: EnemySoldier\n    name: Sniper\n    components:\n"
          "      - {class: Sniper, post: /Tower/Post}\n" +
          soldier("Rifleman", "[3, 0, 70]"));
    auto& player = durable_player();
    Vec3 post = object("/Tower/Post")->transform().position();
    auto& sniper = on<NpcAI>("/Sniper");
    EXPECT_LT(distance(sniper.transform().position(), post), 1e-3f) << "placed on the post";
    seconds(12);
    EXPECT_TRUE(sniper.saw_target) << "70 m is within its sight";
    EXPECT_FALSE(on<NpcAI>("/Rifleman").saw_target) << "not a rifleman's";
    EXPECT_LT(flat_distance(sniper.transform().position() - post), 0.1f) << "stayed on its post";
    EXPECT_NEAR(sniper.transform().position().y, post.y, 0.15f);
    // A shot every ~3 s (0.7-1.3 x) after the reaction time: 3 to 6 shots in 12 s.
    EXPECT_GE(sniper.shots_fired, 3);
    EXPECT_LE(sniper.shots_fired, 6);
    EXPECT_GT(player.hits_taken, 0);
    EXPECT_NEAR(player.max_hit_points - player.hit_points, player.hits_taken * 30.0f, player.hits_taken * 15.0f);
}

}  // namespace
}  // namespace rb::test
