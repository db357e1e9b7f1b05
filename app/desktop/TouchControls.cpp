/*
 * Turns fingers on the on-screen controls into the axes, keys and buttons of TouchInput. Each
 * control has a Live entry at the same index, holding the finger on it and what was last fed. The
 * pointer methods only record where fingers are; feed(), meant for each frame, passes that on, and
 * release() takes back whatever a control still holds down. Positions are kept in canvas units,
 * whose y grows upwards, and go back to window pixels only for drawing.
 */
#include "app/desktop/TouchControls.h"

#include <cfloat>
#include <cmath>
#include <imgui.h>

namespace rb::desktop {

namespace {
// A finger's swipe reads like the same motion of the mouse (the rig scales mouse pixels so).
constexpr float k_swipe_scale = 0.1f;
}  // namespace

// A change in the number of controls drops every hold, since the indices no longer match; a finger
// still down has to press again.
void TouchControls::sync() {
    const auto& controls = TouchInput::touch_controls();
    if (live_.size() != controls.size()) {
        for (size_t i = 0; i < live_.size(); ++i) release(i);
        live_.assign(controls.size(), Live{});
    }
}

void TouchControls::set_shown(bool shown) {
    sync();
    shown = shown && enabled_;
    // Hiding lets go at once instead of waiting for feed(), so no key or axis stays held by a
    // control that can no longer be seen.
    if (shown_ && !shown)
        for (size_t i = 0; i < live_.size(); ++i) release(i);
    shown_ = shown;
}

// The anchor is a fraction of the whole canvas and the position an offset from it to the control's
// centre. On a canvas 1920 wide, anchor x 1 with position -150 and size 200 gives a centre at 1770
// and edges at 1670 and 1870.
CanvasRect TouchControls::area(const TouchControl& c, const CanvasFit& fit) const {
    CanvasRect full = fit.full();
    float cx = c.anchor.x * full.width() + c.position.x, cy = c.anchor.y * full.height() + c.position.y;
    return {cx - c.size.x * 0.5f, cy - c.size.y * 0.5f, cx + c.size.x * 0.5f, cy + c.size.y * 0.5f};
}

bool TouchControls::owns(int64_t id) const {
    for (const Live& l : live_)
        if (l.active && l.pointer == id) return true;
    return false;
}

bool TouchControls::pointer_down(int64_t id, float x, float y, const CanvasFit& fit) {
    if (!shown_) return false;
    const auto& controls = TouchInput::touch_controls();
    Vec2 p = fit.to_canvas(x, y);
    // Later controls lie over earlier ones (buttons over the swipe area).
    for (size_t i = controls.size(); i-- > 0;) {
        const TouchControl& c = controls[i];
        CanvasRect r = area(c, fit);
        bool round = c.kind != TouchControl::Kind::swipe;
        float dx = p.x - (r.x0 + r.x1) * 0.5f, dy = p.y - (r.y0 + r.y1) * 0.5f;
        // Round controls are tested against the circle of their width, without a square root: a
        // width of 100 allows a squared distance of 2500, which is 50 from the centre. A control
        // already held is passed over, so a second finger can land on the one beneath it.
        bool inside = round ? dx * dx + dy * dy <= r.width() * r.width() * 0.25f : r.contains(p);
        if (!inside || live_[i].active) continue;
        Live& l = live_[i];
        l.active = true;
        l.pointer = id;
        // A stick measures from its own centre, so a press off centre tilts it straight away; the
        // other kinds start where the finger landed.
        l.origin = c.kind == TouchControl::Kind::stick ? Vec2{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f} : p;
        l.current = p;
        l.swipe_delta = {};
        return true;
    }
    return false;
}

void TouchControls::pointer_move(int64_t id, float x, float y, const CanvasFit& fit) {
    Vec2 p = fit.to_canvas(x, y);
    for (Live& l : live_) {
        if (!l.active || l.pointer != id) continue;
        // Moves add up, because several can arrive between two calls of feed().
        l.swipe_delta.x += p.x - l.current.x;
        l.swipe_delta.y += p.y - l.current.y;
        l.current = p;
    }
}

// Only marks the control as free; the next feed() sees that and sends the key up or the axes back
// to zero.
void TouchControls::pointer_up(int64_t id) {
    for (size_t i = 0; i < live_.size(); ++i)
        if (live_[i].active && live_[i].pointer == id) live_[i].active = false;
}

void TouchControls::release(size_t i) {
    live_[i].active = false;
    const auto& controls = TouchInput::touch_controls();
    // The list may have become shorter than live_, in which case there is no control left to name
    // in a feed.
    if (i >= controls.size()) return;
    const TouchControl& c = controls[i];
    Live& l = live_[i];
    // What was fed is remembered and cleared here, so the release goes out once even though feed()
    // calls this each frame for every idle control.
    if (l.fed_held) {
        if (c.kind == TouchControl::Kind::key) TouchInput::feed_key(c.name, false);
        else if (c.kind == TouchControl::Kind::button) TouchInput::feed_button(c.name, false);
        l.fed_held = false;
    }
    if (l.fed_axes.x != 0 || l.fed_axes.y != 0) {
        TouchInput::feed_axis(c.x, 0);
        TouchInput::feed_axis(c.y, 0);
        l.fed_axes = {};
    }
}

void TouchControls::feed() {
    sync();
    const auto& controls = TouchInput::touch_controls();
    for (size_t i = 0; i < controls.size(); ++i) {
        const TouchControl& c = controls[i];
        Live& l = live_[i];
        if (!l.active) {
            release(i);
            continue;
        }
        switch (c.kind) {
            case TouchControl::Kind::stick: {
                // The lower limit keeps a control of no width from dividing by zero.
                float radius = std::max(c.size.x * 0.5f, 1.0f);
                Vec2 o{(l.current.x - l.origin.x) / radius, (l.current.y - l.origin.y) / radius};
                float len = std::sqrt(o.x * o.x + o.y * o.y);
                // Beyond the rim only the direction counts. With a radius of 100, a finger 60
                // right and 80 up gives (0.6, 0.8); one 150 to the right gives (1, 0), not 1.5.
                if (len > 1) o = {o.x / len, o.y / len};
                TouchInput::feed_axis(c.x, o.x);
                TouchInput::feed_axis(c.y, o.y);
                l.fed_axes = o;
                break;
            }
            case TouchControl::Kind::swipe: {
                Vec2 d{l.swipe_delta.x * k_swipe_scale, l.swipe_delta.y * k_swipe_scale};
                TouchInput::feed_axis(c.x, d.x);
                TouchInput::feed_axis(c.y, d.y);
                l.fed_axes = d;
                // A swipe is a movement per frame, not a position: 30 canvas units feed 3 once,
                // and a finger that then rests feeds 0.
                l.swipe_delta = {};
                break;
            }
            case TouchControl::Kind::button:
            case TouchControl::Kind::key:
                // The press is sent once, on the first feed() of the hold, and not repeated while
                // the finger stays.
                if (!l.fed_held) {
                    if (c.kind == TouchControl::Kind::key) TouchInput::feed_key(c.name, true);
                    else TouchInput::feed_button(c.name, true);
                    l.fed_held = true;
                }
                break;
        }
    }
}

void TouchControls::draw(ImDrawList* dl, const CanvasFit& fit, ImFont* font) {
    if (!shown_) return;
    const auto& controls = TouchInput::touch_controls();
    float s = fit.scale;
    // Both sizes are checked because drawing does not call sync(), so the list may have changed
    // since live_ was last matched to it.
    for (size_t i = 0; i < controls.size() && i < live_.size(); ++i) {
        const TouchControl& c = controls[i];
        const Live& l = live_[i];
        CanvasRect r = area(c, fit);
        Vec2 centre = fit.to_window({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f});
        float radius = r.width() * 0.5f * s;
        switch (c.kind) {
            case TouchControl::Kind::stick: {
                dl->AddCircleFilled({centre.x, centre.y}, radius, IM_COL32(20, 22, 26, 70));
                dl->AddCircle({centre.x, centre.y}, radius, IM_COL32(255, 255, 255, 90), 0, 2 * s);
                Vec2 knob = centre;
                if (l.active) {
                    float kx = (l.current.x - l.origin.x), ky = (l.current.y - l.origin.y);
                    float len = std::sqrt(kx * kx + ky * ky), max = r.width() * 0.5f;
                    // The knob stops at the rim, as the fed value does, however far the finger
                    // strays.
                    if (len > max) {
                        kx *= max / len;
                        ky *= max / len;
                    }
                    // Canvas y grows upwards and window y downwards, hence the minus.
                    knob = {centre.x + kx * s, centre.y - ky * s};
                }
                dl->AddCircleFilled({knob.x, knob.y}, radius * 0.42f, IM_COL32(235, 235, 240, l.active ? 200 : 120));
                break;
            }
            case TouchControl::Kind::swipe:
                // The look area stays unmarked: it is most of the screen.
                break;
            case TouchControl::Kind::button:
            case TouchControl::Kind::key: {
                dl->AddCircleFilled({centre.x, centre.y}, radius, l.active ? IM_COL32(240, 160, 40, 170) : IM_COL32(20, 22, 26, 110));
                dl->AddCircle({centre.x, centre.y}, radius, IM_COL32(255, 255, 255, 130), 0, 2 * s);
                const std::string& text = c.label.empty() ? c.name : c.label;
                if (font && !text.empty()) {
                    // Small controls get smaller text: at scale 1 a radius of 30 gives 15 pixels,
                    // and from 36 on it stays at 18.
                    float px = std::min(18.0f * s, radius * 0.5f);
                    ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0, text.c_str());
                    dl->AddText(font, px, {centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f}, IM_COL32(255, 255, 255, 230),
                                text.c_str());
                }
                break;
            }
        }
    }
}

}  // namespace rb::desktop
