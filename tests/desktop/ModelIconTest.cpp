// The UI's pictures of models (the store's guns): the faces seen from the model's right side,
// farthest first, its front to the right of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/desktop/ModelIcon.h"
#include "engine/art/Shapes.h"
#include "engine/scene/Models.h"

namespace rb::desktop {
namespace {

// A box 2 long (along Z), 1 high and 0.5 wide, grey, with a red plate on its front (+Z).
ModelMesh long_box() {
    ModelMesh m;
    art::MeshWriter(m, {0.5f, 0.5f, 0.5f, 1}, {}).box({0.5f, 1, 2});
    art::MeshWriter(m, {1, 0, 0, 1}, {{0, 0, 1.02f}, {}, {1, 1, 1}}).box({0.4f, 0.8f, 0.04f});
    art::update_bounds(m);
    return m;
}

TEST(ModelIcons, TheSideSeenFarthestFirstWithTheFrontToTheRight) {
    ModelIcon icon = make_model_icon(long_box());
    // Of each box, three faces at most face the viewer: the right side, the top and the front.
    ASSERT_GE(icon.tris.size(), 8u);
    EXPECT_LE(icon.tris.size(), 12u);
    for (size_t i = 1; i < icon.tris.size(); ++i) EXPECT_GE(icon.tris[i - 1].depth, icon.tris[i].depth) << i;
    // Seen from the side: long and low, centred.
    EXPECT_GT(icon.width, 1.5f * icon.height);
    bool front = false;
    for (const auto& t : icon.tris)
        if (t.color.g < 0.01f && t.color.r > 0.2f) {
            front = true;
            EXPECT_GT(t.x[0] + t.x[1] + t.x[2], 0.0f) << "the front is on the right";
        }
    EXPECT_TRUE(front) << "the front shows a little";
    // Lit: the faces seen are not all one shade.
    float lo = 1, hi = 0;
    for (const auto& t : icon.tris)
        if (t.color.g > 0.01f) lo = std::min(lo, t.color.r), hi = std::max(hi, t.color.r);
    EXPECT_GT(hi - lo, 0.05f);
}

TEST(ModelIcons, TheStoreGunsArePicturedFromTheirModels) {
    set_model_content(std::string(std::getenv("RB_SOURCE_DIR") ? std::getenv("RB_SOURCE_DIR") : ".") + "/content");
    for (const char* gun : {"gun_m1911", "gun_m4", "gun_ak47", "gun_mp5", "gun_sniper", "gun_shotgun"}) {
        const ModelIcon* icon = model_icon(gun);
        ASSERT_NE(icon, nullptr) << gun;
        EXPECT_GT(icon->tris.size(), 20u) << gun;
        EXPECT_GT(icon->width, icon->height) << gun << " lies on its side";
    }
    EXPECT_EQ(model_icon("no_such_model"), nullptr);
    set_model_content("");
}

}  // namespace
}  // namespace rb::desktop
