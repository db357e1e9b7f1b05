// Nothing on a level's own layers moves by itself. The navigation mesh is built from those
// colliders and is built again whenever one of them changes; a prop that spins with a collider
// there (a wind vane, a turntable) had it rebuilt every second in the middle of a fight, a
// frame of 100 ms or more each time. Spinning parts keep their colliders off those layers.
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "game/data/LevelScenes.h"
#include "game/data/ProcessFields.h"
#include "tests/game/level/LevelFixture.h"

namespace game::test {
namespace {

class StaticGround : public LevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(StaticGround, NothingOnTheLevelsLayersMovesByItself) {
    const int level = GetParam();  // 0: the survival arena
    Main_MenuStatics::survivalMode = level == 0 ? 1 : 0;
    if (level > 0) rb::Prefs::SetInt("Selected_Level", level);
    load(level == 0 ? map_scene(1) : scene_of_level(level));
    if (HasFatalFailure()) return;
    frames(60);  // the starts, the first contacts, the opening camera
    const uint32_t layers = rb::Navigation::settings().layer_mask;
    const uint64_t before = rb::Physics::static_revision(layers);
    seconds(3);
    EXPECT_EQ(rb::Physics::static_revision(layers), before)
        << "a collider on the level's layers moved with nobody playing: a spinning or moving prop "
           "belongs on the ignore-raycast layer (collider: {..., layer: 2})";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, StaticGround, ::testing::Range(0, 22),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 0 ? std::string("Survival") : "Level" + std::to_string(i.param);
                         });

}  // namespace
}  // namespace game::test
