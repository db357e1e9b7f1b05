// The shipped mission prefabs (content/prefabs/Mission*.yaml), each played through on a small
// gameplay rig: every step's zone appears only once the step before it is done, the chain
// runs without a content error, and the level ends when and as the rules say.
#include "engine/scene/Animation.h"
#include "game/missions/shakecamera.h"
#include "kits/shooter/NpcAI.h"
#include "tests/game/GameplayFixture.h"
#include "tests/game/missions/MissionFixture.h"

namespace game::test {
namespace {

// The shipped content, whose mission prefabs these tests play.
std::string shipped_content() { return source_dir() + "/content"; }

// The game tests' gameplay scene with the player's tankTrigger, the companion and the
// levels' time-limit holders, around one mission prefab placed ahead of the player (who
// stands well away from its zones until a test moves them in).
std::string rig_with(const std::string& prefab) {
    return gameplay_scene("  - prefab: Companion\n"
                          "    name: Robert\n"
                          "    position: [0, 0, -80]\n"
                          "  - {name: timerlvl10, children: [{name: TimeLimit}]}\n"
                          "  - {name: timerlvl19, children: [{name: TimeLimit}]}\n"
                          "  - prefab: " + prefab + "\n"
                          "    position: [0, 0, 40]\n",
                          "[]",
                          "      - {class: tankTrigger, uploading: /HUD/uploading, robart: /Robert, player: /Player, "
                          "GameplayButtons: /HUD/GP_Buttons}\n");
}

enum class Ending { none, at_once, after_5s, after_30s };

struct Chain {
    const char* prefab;
    std::vector<std::string> tags;  // in the order they are played
    Ending ending;
    bool uploading = false;
};

void PrintTo(const Chain& c, std::ostream* os) { *os << c.prefab; }

const Chain k_chains[] = {
    {"MissionLevel1", {"lvl1col1"}, Ending::none},
    {"MissionLevel4", {"computerlvl4"}, Ending::after_5s, true},
    {"MissionCctv", {"cctv1", "cctv2", "cctv3"}, Ending::after_5s},
    {"MissionLevel6", {"bomb61", "bomb62", "bomb63", "bomb6plant1", "bomb6plant2", "bomb6plant3"}, Ending::after_5s, true},
    {"MissionLevel7", {"bomb71", "bomb72", "bomb73", "bomb74", "bomb75", "bomb76"}, Ending::after_5s, true},
    {"MissionLevel10", {"alarmoff10"}, Ending::at_once},
    {"MissionLevel13", {"bomb13-1", "bomb13-2", "bomb13-3"}, Ending::after_5s},
    {"MissionLevel14", {"meet_robert", "findakm"}, Ending::at_once},
    {"MissionLevel15", {"bomb15-1", "bomb15-2", "bomb15-3", "bomb15-4", "bomb15-5", "bomb15-6"}, Ending::at_once},
    {"MissionLevel18", {"bomb18-1", "bomb18-2", "bomb18-3"}, Ending::after_5s},
    {"MissionLevel19", {"bomb19-1", "bomb19-2", "bomb19-3"}, Ending::after_5s},
    {"MissionLevel20", {"meet_robert2", "alarmoff"}, Ending::at_once},
    {"MissionLevel21", {"lastlevel21"}, Ending::after_30s},
};

class Rig : public MissionTest {
protected:
    void load_rig(const std::string& prefab) {
        rb::SceneBuild b(rb::ContentRoot(shipped_content()), "Test", "format: 1\n" + rig_with(prefab), "rig.yaml");
        while (!b.step(1 << 20)) {
        }
        ASSERT_TRUE(b.ok()) << (b.errors().empty() ? "" : b.errors().front().str());
        rb::Engine::get().set_scene(b.take());
        at("/Player").transform().set_position(k_away);
        frames(1);
    }
    static rb::GameObject* zone_tagged(const std::string& tag) {
        for (rb::GameObject* o : scene().find_all_with_tag(tag))
            if (o->collider && o->collider->trigger) return o;
        return nullptr;
    }
    static void touch_object(rb::GameObject& zone) {
        rb::GameObject& player = at("/Player");
        player.transform().set_position(zone.transform().position());
        rb::Physics::step_now();
        player.transform().set_position(k_away);
        rb::Physics::step_now();
    }
};

class MissionPrefab : public Rig, public ::testing::WithParamInterface<Chain> {};

TEST_P(MissionPrefab, PlaysThroughToItsEnding) {
    const Chain& c = GetParam();
    load_rig(c.prefab);
    for (size_t k = 0; k < c.tags.size(); ++k) {
        rb::GameObject* zone = zone_tagged(c.tags[k]);
        ASSERT_TRUE(zone) << "no active zone tagged " << c.tags[k];
        if (k + 1 < c.tags.size()) {
            EXPECT_FALSE(zone_tagged(c.tags[k + 1])) << c.tags[k + 1] << " is there before " << c.tags[k];
        }
        EXPECT_FALSE(completed());
        touch_object(*zone);
        frames(1);
    }
    EXPECT_EQ(completed(), c.ending == Ending::at_once);
    EXPECT_EQ(at("/HUD/uploading").active_self(), c.uploading);
    if (c.ending == Ending::after_5s || c.ending == Ending::after_30s) {
        frames((c.ending == Ending::after_5s ? 5 : 30) * 60 - 2);
        EXPECT_FALSE(completed());
        frames(1);
        EXPECT_TRUE(completed());
    } else if (c.ending == Ending::none) {
        frames(6 * 60);
        EXPECT_FALSE(completed());
    }
    EXPECT_TRUE(errors().empty()) << first_error();
}

INSTANTIATE_TEST_SUITE_P(Shipped, MissionPrefab, ::testing::ValuesIn(k_chains),
                         [](const auto& info) { return std::string(info.param.prefab); });

TEST_F(Rig, Level1ShakesThePlayersCameraAndTheFlashDies) {
    load_rig("MissionLevel1");
    const rb::Vec3 eye = at("/Player/MainCamera").transform().local_position();
    rb::GameObject& zone = *scene().find_with_tag("lvl1col1");
    at("/Player").transform().set_position(zone.transform().position());
    rb::Physics::step_now();
    frames(1);
    EXPECT_NE(at("/Player/MainCamera").transform().local_position(), eye);
    EXPECT_TRUE(at("/MissionLevel1/lvl1car1/Flash").active_self());
    frames(2 * 60);
    EXPECT_FALSE(at("/MissionLevel1/lvl1car1/Flash").active_self());
    EXPECT_TRUE(at("/MissionLevel1/lvl1car1/Fire").active_self());
    EXPECT_EQ(at("/Player/MainCamera").transform().local_position(), eye);
}

TEST_F(Rig, Level14SetsTheCompanionFollowing) {
    load_rig("MissionLevel14");
    at("/Player").transform().set_position(scene().find_with_tag("meet_robert")->transform().position());
    rb::Physics::step_now();
    EXPECT_TRUE(at("/Robert").require_component<rb::NpcAI>().follow_player);
    EXPECT_TRUE(at("/MissionLevel14/Pack-14-1/NextPack").active_self());
}

// Level 20's Robert does not come through tankTrigger.robart (level 14's): the one who waits is
// a child of the meeting point and goes with it, the one who follows comes on in his place.
TEST_F(Rig, Level20SwapsTheWaitingRobertForOneWhoFollows) {
    load_rig("MissionLevel20");
    rb::GameObject& waiting = at("/MissionLevel20/MeetingPoint/RobertWaiting");
    EXPECT_FALSE(waiting.require_component<rb::NpcAI>().follow_player);
    touch_object(*scene().find_with_tag("meet_robert2"));
    frames(1);
    EXPECT_FALSE(scene().find_path("/MissionLevel20/MeetingPoint"));
    rb::GameObject& robert = at("/MissionLevel20/Pack-20-1/NextPack/Robert");
    EXPECT_TRUE(robert.active_in_hierarchy());
    EXPECT_TRUE(robert.require_component<rb::NpcAI>().follow_player);
    EXPECT_FALSE(at("/Robert").require_component<rb::NpcAI>().follow_player) << "level 14's companion stays put";
    EXPECT_TRUE(errors().empty()) << first_error();
}

}  // namespace
}  // namespace game::test
