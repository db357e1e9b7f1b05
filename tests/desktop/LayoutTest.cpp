/*
 * Checks the UI's layout arithmetic and the frame-time figures against numbers worked out by hand.
 * One test resolves rectangles against a parent rectangle, the next fits the canvas to a window
 * and maps points both ways. Both walk tables whose label or window size is printed when a row
 * fails. The last test feeds a single histogram step by step, so the order of its additions
 * matters.
 */
#include <gtest/gtest.h>

#include "app/desktop/FrameStats.h"
#include "app/desktop/UiLayout.h"

namespace rb::desktop {
namespace {

RectData rect(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) { return {amin, amax, pivot, pos, size}; }

struct LayoutCase {
    const char* what;
    CanvasRect parent;
    RectData r;
    CanvasRect want;
};

TEST(DesktopLayout, RectsFromAnchorsPivotPositionAndSize) {
    const CanvasRect canvas{0, 0, 1280, 720};
    // In the first row the anchors meet at (640, 360) and half of 260 by 64 lies on each side: x
    // 510 to 770, y 328 to 392. With stretched anchors the size is added to the anchored span: 400
    // - 20 = 380 wide, centred on 300, gives 110 to 490.
    const LayoutCase cases[] = {
        {"centred (the Sandbox RunButton)", canvas, rect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {260, 64}),
         {510, 328, 770, 392}},
        {"below the centre (y grows upwards)", canvas, rect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, -120}, {300, 40}),
         {490, 220, 790, 260}},
        {"top edge, pulled down", canvas, rect({.5f, 1}, {.5f, 1}, {.5f, .5f}, {0, -60}, {600, 60}),
         {340, 630, 940, 690}},
        {"bottom-left corner, pivot at its own corner", canvas, rect({0, 0}, {0, 0}, {0, 0}, {20, 10}, {100, 50}),
         {20, 10, 120, 60}},
        {"top-right corner, pivot at its own corner", canvas, rect({1, 1}, {1, 1}, {1, 1}, {-20, -10}, {100, 50}),
         {1160, 660, 1260, 710}},
        {"stretch fills the parent", {100, 200, 500, 300}, rect({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
         {100, 200, 500, 300}},
        {"stretch with a negative size is inset", {100, 200, 500, 300},
         rect({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}), {110, 205, 490, 295}},
        {"a band across the bottom third", canvas, rect({0, 0}, {1, 1.0f / 3}, {.5f, 0}, {0, 0}, {0, 0}),
         {0, 0, 1280, 240}},
        {"relative to a moved parent", {600, 300, 800, 400}, rect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 5}, {20, 10}),
         {700, 350, 720, 360}},
    };
    for (const LayoutCase& c : cases) {
        CanvasRect got = layout_rect(c.parent, c.r);
        EXPECT_FLOAT_EQ(got.x0, c.want.x0) << c.what;
        EXPECT_FLOAT_EQ(got.y0, c.want.y0) << c.what;
        EXPECT_FLOAT_EQ(got.x1, c.want.x1) << c.what;
        EXPECT_FLOAT_EQ(got.y1, c.want.y1) << c.what;
    }
}

TEST(DesktopLayout, CanvasKeepsItsAspectAndGrowsAlongTheLongerSide) {
    struct Case {
        float w, h, scale, canvas_w, canvas_h;
    };
    // The expected scale is the smaller of width / 1280 and height / 720. For 1000 by 1000 that is
    // 0.78125, which makes the canvas 1280 units both ways.
    const Case cases[] = {
        {1280, 720, 1, 1280, 720},
        {1920, 1080, 1.5f, 1280, 720},
        {640, 360, 0.5f, 1280, 720},
        {1000, 1000, 1000.0f / 1280, 1280, 1280},  // square: taller canvas
        {2560, 720, 1, 2560, 720},                  // ultra-wide: wider canvas
    };
    for (const Case& c : cases) {
        CanvasFit f = CanvasFit::for_window(c.w, c.h);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_NEAR(f.full().width(), c.canvas_w, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(f.full().height(), c.canvas_h, 1e-3) << c.w << "x" << c.h;
    }
    CanvasFit f = CanvasFit::for_window(1920, 1080);
    Vec2 top_left = f.to_canvas(0, 0), bottom_right = f.to_canvas(1920, 1080);
    // Window y runs down and canvas y runs up, so the window's top row is canvas y 720 and its
    // bottom row 0.
    EXPECT_FLOAT_EQ(top_left.y, 720);
    EXPECT_FLOAT_EQ(bottom_right.x, 1280);
    EXPECT_FLOAT_EQ(bottom_right.y, 0);
    Vec2 back = f.to_window(f.to_canvas(300, 200));
    EXPECT_FLOAT_EQ(back.x, 300);
    EXPECT_FLOAT_EQ(back.y, 200);
    // A window shrunk to nothing (minimised) still gives a usable fit.
    EXPECT_GT(CanvasFit::for_window(0, 0).scale, 0);
}

TEST(DesktopFrameStats, MeanAndP99FromTheHistogram) {
    FrameStats s;
    for (int i = 0; i < 990; ++i) s.add(10.0);
    for (int i = 0; i < 10; ++i) s.add(50.0);
    // 990 frames of 10 ms and 10 of 50 ms make 10400 ms over 1000 frames. The 990th frame in order
    // is still a 10 ms one, the 995th a 50 ms one.
    EXPECT_NEAR(s.mean_ms(), 10.4, 1e-9);
    EXPECT_NEAR(s.percentile_ms(0.99), 10.0, FrameStats::k_bin_ms + 1e-9);
    EXPECT_NEAR(s.percentile_ms(0.995), 50.0, FrameStats::k_bin_ms + 1e-9);
    EXPECT_DOUBLE_EQ(s.max_ms(), 50.0);
    s.add(5000.0);  // beyond the histogram: counted in the last bin, max kept exactly
    EXPECT_DOUBLE_EQ(s.percentile_ms(1.0), 5000.0);
    s.add(-1);  // a clock that went backwards is not a frame
    EXPECT_EQ(s.count(), 1001u);
}

}  // namespace
}  // namespace rb::desktop
