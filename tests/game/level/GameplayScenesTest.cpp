// What the two shipped gameplay scenes set up for every level they start: automatic firing
// on, the HUD's own health text kept as the scene has it, and the object the long mission
// ending takes away.
#include "engine/core/Reflect.h"
#include "game/data/ProcessFields.h"
#include "game/level/PlayerHealth.h"
#include "game/missions/tankTrigger.h"
#include "game/settings/PlayerPref.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Shooter.h"
#include "tests/game/level/LevelFixture.h"

namespace game::test {
namespace {

struct MapCase {
    const char* scene;
    int level;
    const char* flying;  // what tankTrigger.flying names there
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.scene << " level " << c.level; }

class GameplayScenes : public LevelTest, public ::testing::WithParamInterface<MapCase> {
protected:
    void load_level() {
        rb::Prefs::SetInt("Selected_Level", GetParam().level);
        load(GetParam().scene);
        if (!HasFatalFailure()) frames(2);
    }
};

TEST_P(GameplayScenes, AutomaticFiringIsOnAtLevelStart) {
    ASSERT_FALSE(PlayerPref::AutoFire);  // as a fresh run, or after the menu switched it off
    load_level();
    EXPECT_TRUE(PlayerPref::AutoFire);
    EXPECT_FALSE(active("/HUD/gameplaySetting")) << "the settings panel's own switch is not yet created";
}

TEST_P(GameplayScenes, TheHudsHealthTextFollowsThePlayerWhenHurt) {
    load_level();
    rb::FpsPlayer& player = first<rb::FpsPlayer>();
    rb::DamageInfo hit;
    hit.amount = 30;
    ASSERT_TRUE(player.apply_damage(hit));
    frames(1);
    EXPECT_FLOAT_EQ(player.hit_points, player.max_hit_points - 30);
    EXPECT_EQ(PlayerHealth::HealthCounter, "Health : 70");
    // Some levels open on a fly-by with the HUD hidden; the text catches up when it shows.
    at("/HUD/hudconvas").set_active(true);
    frames(1);
    EXPECT_EQ(at("/HUD/hudconvas/HealthText").require_component<rb::Text>().text, "Health : 70");
}

TEST_P(GameplayScenes, TheLongEndingTakesAwayTheFlyingObjectAndCompletesTheLevel) {
    load_level();
    tankTrigger& trigger = first<tankTrigger>();
    ASSERT_EQ(trigger.flying.get(), &at(GetParam().flying));
    at(GetParam().flying).set_active(true);
    const rb::OpInfo* op = rb::ClassRegistry::find(typeid(tankTrigger))->find_op("delayLevelComplete_last");
    ASSERT_TRUE(op && op->sequence);
    op->invoke(trigger, {});
    seconds(49.9);
    EXPECT_TRUE(at(GetParam().flying).active_self());
    EXPECT_FALSE(active("/HUD/LevelComplete"));
    seconds(0.2);
    EXPECT_FALSE(at(GetParam().flying).active_self());
    EXPECT_TRUE(active("/HUD/LevelComplete"));
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A map played builds only the level switched on (or, in survival, the arena): the others
// keep an empty, switched-off place under their name, so the HUD's list of levels resolves.
TEST_F(LevelTest, AMapPlayedBuildsOnlyTheLevelItSwitchesOn) {
    struct Case {
        int32_t survival, selected;
        const char* scene;
        const char* built;  // the one level root with content
        std::vector<const char*> empty;
    };
    const Case cases[] = {
        {0, 10, "GamePlay", "/Levels/Level10", {"/Levels/Level1", "/Levels/Level7", "/Levels/Level12", "/SurvivalLevel"}},
        {0, 14, "GamePlay2", "/Levels/Level14", {"/Levels/Level13", "/Levels/Level21"}},
        {1, 3, "GamePlay", "/SurvivalLevel", {"/Levels/Level1", "/Levels/Level3", "/Levels/Level12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.built);
        Main_MenuStatics::survivalMode = c.survival;
        rb::Prefs::SetInt("Selected_Level", c.selected);
        load(c.scene);
        ASSERT_FALSE(HasFatalFailure());
        frames(2);
        EXPECT_TRUE(active(c.built));
        EXPECT_FALSE(at(c.built).children().empty());
        for (const char* path : c.empty) {
            EXPECT_FALSE(active(path)) << path;
            EXPECT_TRUE(at(path).children().empty()) << path;
        }
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
    Main_MenuStatics::survivalMode = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, GameplayScenes,
    ::testing::Values(MapCase{"GamePlay", 6, "/Levels/Level6/Helipad/Helicopter"},
                      MapCase{"GamePlay2", 21, "/Levels/Level21/Objective21/NextObjective/MissionLevel21/escapeship21/Ship"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace game::test
