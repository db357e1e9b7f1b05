// The keyboard and game-controller focus of the scene's UI: one widget at a time that the
// arrows, Tab and the d-pad move between and that Enter or the pad's A presses.
//
// What can take the focus is what the pointer could press: an active, interactable Button,
// Slider, Toggle or InputField whose middle is not covered by a later-drawn image or widget
// (a dialog's dimmed backdrop covers the panel under it, so the focus stays in the dialog).
// Rects are laid out on the 1280x720 reference canvas, whatever the window, so a run and its
// replay find the same way.
//
// A panel is a child of a UI root (the main menu, the store, a dialog, the HUD's pause menu).
// When the focused widget goes away (its panel closed, a dialog opened over it) the focus
// goes to the panel on top: back to the widget it had there before, else to its FocusFirst
// widget, else to its first widget in reading order (top to bottom, left to right).
//
// Arrows move to the nearest widget that way; Left and Right on a slider step its value by
// a tenth instead. Tab and Shift-Tab go through every widget in reading order, round. Enter
// clicks a button, flips a toggle and starts typing into an input field.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Layout.h"

namespace rb {

class Scene;

// Marks the widget that takes the focus first when its panel comes up (a dialog's safe or
// expected answer).
class FocusFirst : public Component {
public:
    static void describe(ClassBuilder<FocusFirst>&) {}
};

class UiFocus {
public:
    enum class Move { up, down, left, right, next, previous };

    // Finds what may take the focus now and keeps the focus on one of them; call before
    // moving or pressing in a frame. Returns the focused object (null: nothing to focus).
    static GameObject* refresh(const Scene& scene);
    static GameObject* focused();
    // The focused widget's rect on the reference canvas.
    static CanvasRect focused_rect();
    // The widgets that may take the focus, as the last refresh found them, in drawing order.
    static const std::vector<GameObject*>& candidates();

    static void move(Move m);
    // Presses the focused widget; returns whether something was pressed.
    static bool activate();
    // Focuses `o` if it may take the focus now (tests, and the pointer handing over its press).
    static bool focus(GameObject* o);
    // Nothing has the focus (play has the keys); each panel's last focus is still remembered.
    static void clear();

    // An input field pressed from the keyboard: the program that draws it starts the typing.
    // Returns it once.
    static GameObject* take_edit_request();

    // The desktop hides the focus while the mouse is in use; any key or pad step shows it.
    static void set_pointer_in_use(bool in_use);
    static bool shown();

    static void reset();
};

}  // namespace rb
