// The rig's on-screen controls (sticks, swipe areas, buttons and keys), drawn over the game
// and driven by the mouse or by fingers. They feed the touch kit by name, as the rig says.
// They are shown while the game has the player playing (it locks the cursor then) and the
// program runs with --touch or has seen a touch screen.
#pragma once

#include <cstdint>
#include <vector>

#include "app/desktop/UiLayout.h"
#include "kits/touch/TouchInput.h"

struct ImDrawList;
struct ImFont;

namespace rb::desktop {

class TouchControls {
public:
    static constexpr int64_t k_mouse = -1;  // the pointer id of the mouse; fingers use theirs

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Shown and taking pointers this frame. Call once per frame before the pointer events.
    void set_shown(bool shown);
    bool shown() const { return shown_; }

    // Window pixels. pointer_down returns whether a control took the pointer.
    bool pointer_down(int64_t id, float x, float y, const CanvasFit& fit);
    void pointer_move(int64_t id, float x, float y, const CanvasFit& fit);
    void pointer_up(int64_t id);
    bool owns(int64_t id) const;

    // Feeds this frame's values (call before the engine's frame), then draws.
    void feed();
    void draw(ImDrawList* dl, const CanvasFit& fit, ImFont* font);

private:
    struct Live {
        int64_t pointer = 0;
        bool active = false;
        Vec2 origin, current;  // canvas
        Vec2 swipe_delta;      // canvas pixels since the last feed
        bool fed_held = false;
        Vec2 fed_axes;
    };
    CanvasRect area(const TouchControl& c, const CanvasFit& fit) const;
    void release(size_t i);
    void sync();
    bool enabled_ = false;
    bool shown_ = false;
    std::vector<Live> live_;
};

}  // namespace rb::desktop
