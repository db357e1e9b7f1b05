/*
 * Turns the named buttons and axes of the touch-input kit into the plain control fields that the
 * rest of the shooter kit reads. Each update rewrites the axes, holds and one-frame presses from
 * the current input, so a press lasts until the next poll or until clear_presses drops it. The
 * d-pad is the exception to plain overwriting: it reports only an axis, so its presses are worked
 * out from the hold fields left by the previous update. Polling and cursor capture happen only
 * with read_touch_input on; poll_named_buttons does not test that flag, so another input scheme
 * can call it directly.
 */
#include "kits/shooter/PlayerInput.h"

#include "kits/shooter/ControlNames.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace controls {

const TouchName k_left{"Left"}, k_right{"Right"}, k_back{"Back"}, k_forward{"Forward"};
const TouchName k_move_x{"Joystick Move X"}, k_move_y{"Joystick Move Y"}, k_look_x{"Joystick Look X"},
    k_look_y{"Joystick Look Y"}, k_mouse_x{"Mouse X"}, k_mouse_y{"Mouse Y"}, k_wheel{"Mouse Scroll Wheel"};
const TouchName k_right_trigger{"Xbox R Trigger"}, k_left_trigger{"Xbox L Trigger"}, k_dpad_x{"Xbox Dpad X"},
    k_dpad_y{"Xbox Dpad Y"};
const TouchName k_fire{"Fire"}, k_zoom{"Zoom"}, k_reload{"Reload"}, k_fire_mode{"Fire Mode"}, k_jump{"Jump"},
    k_crouch{"Crouch"}, k_prone{"Prone"}, k_sprint{"Sprint"}, k_lean_left{"Lean Left"}, k_lean_right{"Lean Right"},
    k_use{"Use"}, k_toggle_camera{"Toggle Camera"}, k_grenade{"Throw Grenade"}, k_melee{"Melee Attack"},
    k_flashlight{"Toggle Flashlight"}, k_holster{"Holster Weapon"}, k_drop{"Drop Weapon"},
    k_bullet_time{"Bullet Time"}, k_deadzone{"Toggle Deadzone Aiming"}, k_help{"Help"}, k_menu{"Main Menu"},
    k_pause{"Pause"}, k_next{"Select Next Weapon"}, k_previous{"Select Previous Weapon"},
    k_next_grenade{"Select Next Grenade"};
// The index is the slot number: update pairs entry k with the select field of slot k, so the order
// here must stay 0 to 9.
const TouchName k_select[10] = {
    TouchName{"Select Weapon 0"}, TouchName{"Select Weapon 1"}, TouchName{"Select Weapon 2"},
    TouchName{"Select Weapon 3"}, TouchName{"Select Weapon 4"}, TouchName{"Select Weapon 5"},
    TouchName{"Select Weapon 6"}, TouchName{"Select Weapon 7"}, TouchName{"Select Weapon 8"},
    TouchName{"Select Weapon 9"}};

}  // namespace controls

namespace {

using namespace controls;

bool pressed(const TouchName& name) { return TouchInput::get_button_down(name); }
bool held(const TouchName& name) { return TouchInput::get_button(name); }

// -1, 0 or +1 from a pair of opposite buttons; both held cancel out.
float button_axis(const TouchName& negative, const TouchName& positive) {
    return (held(positive) ? 1.0f : 0.0f) - (held(negative) ? 1.0f : 0.0f);
}

// A d-pad axis as hold and first-frame press fields, with the previous hold as the latch.
void dpad(float value, bool& neg_hold, bool& pos_hold, bool& neg_press, bool& pos_press) {
    // Zero is neither direction, and there is no threshold: even 0.05 counts as positive.
    bool neg = value < 0, pos = value > 0;
    // The presses must be worked out before the holds are overwritten, since the holds still
    // describe the previous call. With values 0, 1, 1, 0 over four calls, pos_press is true only
    // on the second. A straight flip from -1 to 1 gives a positive press at once.
    neg_press = neg && !neg_hold;
    pos_press = pos && !pos_hold;
    neg_hold = neg;
    pos_hold = pos;
}

}  // namespace

void PlayerInput::on_enable() {
    if (!read_touch_input) return;
    TouchInput::set_cursor_locked(true);
    TouchInput::set_cursor_visible(false);
}

void PlayerInput::on_disable() {
    if (!read_touch_input) return;
    TouchInput::set_cursor_locked(false);
    TouchInput::set_cursor_visible(true);
}

// With the flag off nothing is written, so values set by another writer survive this call.
void PlayerInput::update() {
    if (!read_touch_input) return;
    // The plain mapping of the rig's names, without the game's dead zones, response curve or
    // assisted fire: enough to play a kit scene with keyboard, mouse, pad or touch rig.
    moveX = button_axis(k_left, k_right) + TouchInput::get_axis(k_move_x);
    // The sum is not clamped: forward held with the stick at 0.5 gives 1.5, and back held with the
    // same stick gives -0.5.
    moveY = button_axis(k_back, k_forward) + TouchInput::get_axis(k_move_y);
    lookX = TouchInput::get_axis_raw(k_mouse_x) + TouchInput::get_axis(k_look_x);
    lookY = TouchInput::get_axis_raw(k_mouse_y) + TouchInput::get_axis(k_look_y);
    // A trigger is an axis, so it needs a threshold to act as a button: 0.1 or less is ignored,
    // 0.25 counts as held.
    fireHold = TouchInput::get_axis_raw(k_right_trigger) > 0.1f || held(k_fire);
    zoomHold = TouchInput::get_axis_raw(k_left_trigger) > 0.1f || held(k_zoom);
    mouseWheel = TouchInput::get_axis(k_wheel);
    dpad(TouchInput::get_axis(k_dpad_x), xboxDpadLeftHold, xboxDpadRightHold, xboxDpadLeftPress, xboxDpadRightPress);
    // The negative direction is passed first, so below zero is down and above zero is up.
    dpad(TouchInput::get_axis(k_dpad_y), xboxDpadDownHold, xboxDpadUpHold, xboxDpadDownPress, xboxDpadUpPress);

    poll_named_buttons();
    // Pointers in slot order let one loop fill ten separate fields.
    bool* const slots[10] = {&selectWeap0Press, &selectWeap1Press, &selectWeap2Press, &selectWeap3Press,
                             &selectWeap4Press, &selectWeap5Press, &selectWeap6Press, &selectWeap7Press,
                             &selectWeap8Press, &selectWeap9Press};
    for (int k = 0; k < 10; ++k) *slots[k] = pressed(k_select[k]);
}

// Reads the stored fields rather than the input kit, so it works whoever wrote them and returns
// false after clear_presses.
bool PlayerInput::select_slot_press(int slot) const {
    switch (slot) {
        case 0: return selectWeap0Press;
        case 1: return selectWeap1Press;
        case 2: return selectWeap2Press;
        case 3: return selectWeap3Press;
        case 4: return selectWeap4Press;
        case 5: return selectWeap5Press;
        case 6: return selectWeap6Press;
        case 7: return selectWeap7Press;
        case 8: return selectWeap8Press;
        case 9: return selectWeap9Press;
        default: return false;
    }
}

// A new one-frame field must be added to this list by hand. Leaving the d-pad holds alone matters:
// a direction still held is not taken for a new press at the next update.
void PlayerInput::clear_presses() {
    for (bool* p : {&firePress, &reloadPress, &fireModePress, &jumpPress, &zoomPress, &usePress, &usePressUp,
                    &toggleCameraDown, &deadzonePress, &meleePress, &flashlightPress, &holsterPress, &dropPress,
                    &bulletTimePress, &movePress, &helpPress, &menuPress, &pausePress, &selectNextPress,
                    &selectPrevPress, &selectGrenPress, &selectWeap1Press, &selectWeap2Press, &selectWeap3Press,
                    &selectWeap4Press, &selectWeap5Press, &selectWeap6Press, &selectWeap7Press, &selectWeap8Press,
                    &selectWeap9Press, &selectWeap0Press, &xboxDpadLeftPress, &xboxDpadRightPress, &xboxDpadUpPress,
                    &xboxDpadDownPress})
        *p = false;
}

// Presses are assigned, not accumulated, so a second call in a later frame drops any that were not
// read in between.
void PlayerInput::poll_named_buttons() {
    firePress = pressed(k_fire);
    zoomPress = pressed(k_zoom);
    reloadPress = pressed(k_reload);
    fireModePress = pressed(k_fire_mode);
    jumpHold = held(k_jump);
    jumpPress = pressed(k_jump);
    crouchHold = held(k_crouch);
    proneHold = held(k_prone);
    sprintHold = held(k_sprint);
    leanLeftHold = held(k_lean_left);
    leanRightHold = held(k_lean_right);
    useHold = held(k_use);
    usePress = pressed(k_use);
    usePressUp = TouchInput::get_button_up(k_use);
    toggleCameraHold = held(k_toggle_camera);
    toggleCameraDown = pressed(k_toggle_camera);
    grenadeHold = held(k_grenade);
    meleePress = pressed(k_melee);
    flashlightPress = pressed(k_flashlight);
    holsterPress = pressed(k_holster);
    dropPress = pressed(k_drop);
    bulletTimePress = pressed(k_bullet_time);
    deadzonePress = pressed(k_deadzone);
    helpPress = pressed(k_help);
    menuPress = pressed(k_menu);
    pausePress = pressed(k_pause);
    selectNextPress = pressed(k_next);
    selectPrevPress = pressed(k_previous);
    selectGrenPress = pressed(k_next_grenade);
}

}  // namespace rb
