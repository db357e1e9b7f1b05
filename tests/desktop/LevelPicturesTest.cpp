// The level selection's pictures: a level and the map's ground under it, seen from above.
#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/desktop/LevelPictures.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/desktop/SceneText.h"

namespace rb::desktop {
namespace {

// A flat green ground shared by two levels; Level1 places a red box with a taller blue one
// in front of it and an enemy (a character, left out); Level2 places a white box elsewhere.
const char* k_scene = R"(format: 1
objects:
  - name: Ground
    components:
      - {class: Terrain, width: 200, length: 200, spacing: 10, low_color: [0.2, 0.6, 0.2], high_color: [0.2, 0.6, 0.2]}
  - name: Level1
    active: false
    components:
      - {class: LevelHandler}
    children:
      - {name: Red, position: [0, 1, 0], scale: [6, 2, 6], mesh: {shape: box, color: [0.9, 0.1, 0.1]}}
      - {name: Blue, position: [0, 4, -6], scale: [6, 8, 2], mesh: {shape: box, color: [0.1, 0.1, 0.9]}}
      - name: Enemy
        position: [12, 0, 0]
        components: [{class: CharacterDamage}]
        children:
          - {name: Body, position: [0, 1, 0], scale: [4, 2, 4], mesh: {shape: box, color: [1, 1, 0]}}
  - name: Level2
    active: false
    components:
      - {class: LevelHandler}
    children:
      - {name: White, position: [-60, 1, 60], scale: [4, 2, 4], mesh: {shape: box, color: [1, 1, 1]}}
)";

class LevelPicture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::get().reset();
        Log::clear();
        Log::set_echo(false);
        register_all_components();
        scene = test::build_scene_text("PictureTest", k_scene);
        ASSERT_TRUE(scene);
    }
    const GameObject& level(const char* name) {
        const GameObject* found = nullptr;
        scene->for_each_object([&](GameObject& g) {
            if (g.name() == name) found = &g;
        });
        return *found;
    }
    // How many pixels are mostly this colour's channel: 0 red, 1 green, 2 blue, 3 white, 4 yellow.
    static int count(const Picture& p, int which) {
        int n = 0;
        for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
            const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
            const bool hit = which == 0   ? r > 2 * g && r > 2 * b
                             : which == 1 ? g > 2 * r && g > 2 * b
                             : which == 2 ? b > 2 * r && b > 2 * g
                             : which == 3 ? r > 200 && g > 200 && b > 200
                                          : r > 150 && g > 150 && b < 60;
            n += hit;
        }
        return n;
    }
    std::unique_ptr<Scene> scene;
};

TEST_F(LevelPicture, ShowsTheLevelOnTheSharedGroundNearerFacesInFrontAndNoCharacters) {
    Picture p;
    ASSERT_TRUE(draw_level_picture(*scene, level("Level1"), 64, p));
    ASSERT_EQ(p.size, 64);
    ASSERT_EQ(p.rgba.size(), 64u * 64 * 4);
    EXPECT_GT(count(p, 1), 64 * 64 / 2) << "the map's ground fills most of it";
    EXPECT_GT(count(p, 0), 4) << "the level's red box";
    EXPECT_GT(count(p, 2), 4) << "the blue one in front";
    EXPECT_EQ(count(p, 3), 0) << "the other level's box is not drawn";
    EXPECT_EQ(count(p, 4), 0) << "nor the characters";
    // Seen from the south and above, the tall blue box south of the red one hides part of it:
    // the red box shows less than when the blue one is gone.
    const int red = count(p, 0);
    scene->for_each_object([&](GameObject& g) {
        if (g.name() == "Blue") g.mesh->visible = false;
    });
    Picture alone;
    ASSERT_TRUE(draw_level_picture(*scene, level("Level1"), 64, alone));
    EXPECT_GT(count(alone, 0), red);
    EXPECT_EQ(count(alone, 2), 0);
}

TEST_F(LevelPicture, ALevelWithNothingOfItsOwnHasNoPicture) {
    Picture other;
    ASSERT_TRUE(draw_level_picture(*scene, level("Level2"), 64, other)) << "framed on what it places";
    EXPECT_GT(count(other, 3), 4);
    EXPECT_EQ(count(other, 0), 0);
    scene->for_each_object([&](GameObject& g) {
        if (g.name() == "White") g.mesh->visible = false;
    });
    Picture p;
    EXPECT_FALSE(draw_level_picture(*scene, level("Level2"), 64, p));
    EXPECT_FALSE(draw_level_picture(*scene, level("Level1"), 0, p));
}

}  // namespace
}  // namespace rb::desktop
