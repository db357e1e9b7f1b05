#include "engine/ui/Layout.h"

#include <algorithm>

namespace rb {

CanvasFit CanvasFit::for_window(float w, float h) {
    CanvasFit f;
    f.window_w = std::max(w, 1.0f);
    f.window_h = std::max(h, 1.0f);
    f.scale = std::min(f.window_w / k_ref_width, f.window_h / k_ref_height);
    return f;
}

CanvasRect layout_rect(const CanvasRect& p, const RectData& r) {
    // The anchors pick points of the parent; the size adds to the span between them, and the
    // pivot, placed at `position` from the anchors' pivot-weighted point, fixes where it sits.
    float ax0 = p.x0 + r.anchor_min.x * p.width(), ay0 = p.y0 + r.anchor_min.y * p.height();
    float ax1 = p.x0 + r.anchor_max.x * p.width(), ay1 = p.y0 + r.anchor_max.y * p.height();
    float w = (ax1 - ax0) + r.size.x, h = (ay1 - ay0) + r.size.y;
    float px = ax0 + (ax1 - ax0) * r.pivot.x + r.position.x;
    float py = ay0 + (ay1 - ay0) * r.pivot.y + r.position.y;
    CanvasRect out;
    out.x0 = px - r.pivot.x * w;
    out.y0 = py - r.pivot.y * h;
    out.x1 = out.x0 + w;
    out.y1 = out.y0 + h;
    return out;
}

CanvasRect rect_on_canvas(const GameObject& o, const CanvasRect& canvas) {
    CanvasRect parent = o.parent() ? rect_on_canvas(*o.parent(), canvas) : canvas;
    return o.rect ? layout_rect(parent, *o.rect) : parent;
}

}  // namespace rb
