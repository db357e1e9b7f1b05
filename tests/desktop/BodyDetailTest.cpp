// Which detail level the renderer draws a soldier's body at: by how tall it stands on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/Renderer.h"

namespace rb::desktop {
namespace {

TEST(BodyDetail, GoesByHowTallTheBodyStandsOnScreen) {
    const float t60 = std::tan(30 * k_deg2rad), t20 = std::tan(10 * k_deg2rad);
    struct Case {
        float distance, tan_half_fov;
        int height, level;
    } cases[] = {
        {2, t60, 720, 0},     {9.9f, t60, 720, 0},  {10.1f, t60, 720, 1}, {19.9f, t60, 720, 1},
        {20.1f, t60, 720, 2}, {34.9f, t60, 720, 2}, {35.1f, t60, 720, 3}, {300, t60, 720, 3},
        {15, t60, 1440, 0},   {30, t60, 1440, 1},   // twice the pixels: as near as half the distance
        {15, t60, 360, 2},                          // the low preset's half-size view
        {40, t20, 720, 1},    {25, t20, 720, 0},    // the scope's narrow view brings it closer
        {5, t60, 0, 3},       {0, t60, 720, 0},     // no view, or at the eye
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::body_detail(c.distance, c.tan_half_fov, c.height), c.level)
            << c.distance << " m, " << c.height << " px, tan " << c.tan_half_fov;
}

}  // namespace
}  // namespace rb::desktop
