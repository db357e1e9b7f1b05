// The touch-input kit: named virtual axes and buttons, keys, the pointer and the cursor.
//
// Every device feeds names through the rig (content/rig.yaml): keyboard keys, mouse buttons
// and motion, game-controller sticks, triggers and buttons, and the on-screen controls. The
// game polls names only. "Down" is true only in the frame a control went down; "up" only in
// the frame it was let go. A name that nothing feeds reads 0 or not held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rb {

// An on-screen control that the rig declares for the desktop program (--touch) to draw. The
// program feeds the names below itself with feed_axis / feed_button / feed_key.
struct TouchControl {
    enum class Kind {
        stick,   // a virtual joystick: x and y in -1..1 to the axes `x`, `y`
        swipe,   // a drag area: the finger's motion this frame to the axes `x`, `y` (0 when still)
        button,  // held while touched: the button `name`
        key,     // held while touched: the key `name` (stands in for a keyboard key)
    };
    Kind kind = Kind::button;
    std::string x, y;  // stick, swipe
    std::string name;  // button, key
    std::string label;
    Vec2 anchor{0.5f, 0.5f};  // 0..1 of the 1280x720 reference canvas, origin bottom-left
    Vec2 position;            // the control's centre, reference pixels from the anchor
    Vec2 size{100, 100};
};

// A control's name for code that asks for it every frame: the kit finds the name once and
// then answers from what it found, until its names change (a name added, a rig loaded, a
// reset). Keep one for the program's life (a static), made from a string that outlives it.
class TouchName {
public:
    explicit constexpr TouchName(std::string_view name) : name_(name) {}
    std::string_view name() const { return name_; }

    // Kept by the kit (TouchInput.cpp).
    std::string_view name_;
    mutable const void* entry_ = nullptr;  // the button or axis, null for a name not known
    mutable uint64_t revision_ = 0;        // of the kit's names when found; 0: not yet
    mutable int list_ = 0;                 // which list it was found in (buttons or axes)
};

class TouchInput {
public:
    // The same by a TouchName, without a look-up in most frames.
    static float get_axis(const TouchName& name);
    static float get_axis_raw(const TouchName& name);
    static bool get_button(const TouchName& name);
    static bool get_button_down(const TouchName& name);
    static bool get_button_up(const TouchName& name);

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
    // Values set between two frames take effect at the next begin_frame(); a press let go
    // before that frame still counts as held for that one frame, so a quick tap is never lost.
    // Several sources may feed one name: a button is held while any holds it, an axis reads
    // the source of largest magnitude. A value given to feed_axis stays until changed and is
    // read as given (the rig's dead zone, scale and invert shape device values only).
    static void feed_button(std::string_view name, bool held);
    static void feed_axis(std::string_view name, float value);
    static void feed_key(std::string_view key, bool held);
    static void feed_pointer(Vec2 pos);
    // Raw device events, mapped to names through the rig. Device controls are named
    //   key:NAME      a keyboard key by its SDL key name ("key:W", "key:Left Shift"); 1 down, 0 up.
    //                 It always feeds the key NAME too.
    //   mouse:left, mouse:right, mouse:middle, mouse:x1, mouse:x2   buttons, 1 down, 0 up
    //   mouse:x, mouse:y, mouse:wheel   motion since the last event (pixels, notches; y and
    //                 wheel positive up); summed until the next frame, then read for one frame
    //   pad:NAME      a game-controller control by its SDL name: sticks "leftx", "lefty",
    //                 "rightx", "righty" in -1..1 (y positive up), triggers "lefttrigger",
    //                 "righttrigger" in 0..1, buttons ("a", "b", "back", "start", "dpleft" ...)
    //                 1 down, 0 up
    // Anything from 0.5 up holds a button. Unknown device controls are ignored.
    static void feed_device(std::string_view device_control, float value);

    // Loads content/rig.yaml (and a user override file, which may be missing; each name it
    // lists replaces that name's binding). Errors are logged as "file:line:column: what is
    // wrong" and false is returned: a bad rig leaves the rig as it was; a bad override is
    // skipped and the first file is used alone (the player keeps working controls).
    static bool load_rig(const std::string& rig_file, const std::string& user_file = {});
    // True when `name` is an axis or button of the rig.
    static bool rig_has(std::string_view name);

    // Bindings, as the controls screen shows and changes them. Every button of the rig with
    // its device controls, in name order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> button_bindings();
    // Binds `name` (a button of the rig) to `control` in place of its controls of the same
    // device (a key replaces its keys, a pad button its pad buttons; the mouse counts with the
    // keys); false for an unknown name or control. The other names that have `control` too are
    // the conflicts: see conflicts().
    static bool bind_button(std::string_view name, const std::string& control);
    static std::vector<std::string> conflicts(std::string_view name);
    // Writes every button whose binding differs from the shipped rig to the override file
    // of the last load_rig (the data folder's rig.yaml); false when there is none or it
    // cannot be written (logged).
    static bool save_bindings();
    // The shipped bindings again: the override file is removed and the rig reloaded.
    static bool reset_bindings();
    // The controls screen (F1, or from the settings) is up; the desktop program draws it.
    static void set_controls_shown(bool shown);
    static bool controls_shown();
    // The on-screen controls of the rig, in the order it lists them.
    static const std::vector<TouchControl>& touch_controls();

    // Called by the engine once per frame before anything else (a System does it).
    static void begin_frame();
    static void reset();  // tests: no rig, nothing held, cursor free and visible
};

}  // namespace rb
