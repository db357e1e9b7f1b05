// Where UI rects land: the 1280x720 reference canvas scaled into a window, and an object's
// rect from its parent's (anchors, pivot, position and size as in RectData). The desktop
// draws and hit-tests with it; menu navigation finds its way between widgets with it.
#pragma once

#include "engine/core/Object.h"

namespace rb {

// A rectangle on the canvas, in reference pixels with the origin at the bottom left.
struct CanvasRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool contains(Vec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    Vec2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// The canvas fitted to a window: one scale for both axes so nothing is stretched; the
// canvas grows along the window's longer side (anchored widgets follow the edges).
struct CanvasFit {
    static constexpr float k_ref_width = 1280, k_ref_height = 720;
    float scale = 1;            // window pixels per reference pixel
    float window_w = 1280, window_h = 720;
    static CanvasFit for_window(float w, float h);
    CanvasRect full() const { return {0, 0, window_w / scale, window_h / scale}; }
    // Window pixels (origin top left) <-> canvas (origin bottom left).
    Vec2 to_canvas(float wx, float wy) const { return {wx / scale, (window_h - wy) / scale}; }
    Vec2 to_window(Vec2 c) const { return {c.x * scale, window_h - c.y * scale}; }
};

CanvasRect layout_rect(const CanvasRect& parent, const RectData& r);
// An object's rect laid out from its root down onto `canvas`.
CanvasRect rect_on_canvas(const GameObject& o, const CanvasRect& canvas);

}  // namespace rb
