// The touch-input kit: named virtual axes and buttons, keys, the pointer and the cursor.
//
// Every device feeds names through the rig (content/rig.yaml): keyboard keys, mouse buttons
// and motion, game-controller sticks, triggers and buttons, and the on-screen controls. The
// game polls names only. "Down" is true only in the frame a control went down; "up" only in
// the frame it was let go. A name that nothing feeds reads 0 or not held.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace rb {

class TouchInput {
public:
    // Polling, as the game uses it.
    static float get_axis(std::string_view name);      // smoothed towards the raw value
    static float get_axis_raw(std::string_view name);
    static bool get_button(std::string_view name);     // held
    static bool get_button_down(std::string_view name);
    static bool get_button_up(std::string_view name);
    static bool get_key(std::string_view key);         // "Escape", "Space", "Z", "Left Shift" ...
    static bool get_key_down(std::string_view key);
    static bool any_key_down();                        // any key or button went down this frame
    static Vec2 pointer_position();                    // reference-canvas pixels, origin bottom-left
    static void set_cursor_locked(bool locked);
    static bool cursor_locked();
    static void set_cursor_visible(bool visible);
    static bool cursor_visible();

    // Feeding, by devices (desktop), the on-screen controls and the scenario runner.
    // Values set between two frames take effect at the next begin_frame().
    static void feed_button(std::string_view name, bool held);
    static void feed_axis(std::string_view name, float value);
    static void feed_key(std::string_view key, bool held);
    static void feed_pointer(Vec2 pos);
    // Raw device events, mapped to names through the rig.
    static void feed_device(std::string_view device_control, float value);

    // Loads content/rig.yaml (and a user override file). Errors are logged; the rig stays
    // as it was.
    static bool load_rig(const std::string& rig_file, const std::string& user_file = {});
    // True when `name` is an axis or button of the rig.
    static bool rig_has(std::string_view name);

    // Called by the engine once per frame before anything else (a System does it).
    static void begin_frame();
    static void reset();
};

}  // namespace rb
