#include "kits/shooter/PlayerInput.h"

#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

bool pressed(const char* name) { return TouchInput::get_button_down(name); }
bool held(const char* name) { return TouchInput::get_button(name); }

// -1, 0 or +1 from a pair of opposite buttons; both held cancel out.
float button_axis(const char* negative, const char* positive) {
    return (held(positive) ? 1.0f : 0.0f) - (held(negative) ? 1.0f : 0.0f);
}

// A d-pad axis as hold and first-frame press fields, with the previous hold as the latch.
void dpad(float value, bool& neg_hold, bool& pos_hold, bool& neg_press, bool& pos_press) {
    bool neg = value < 0, pos = value > 0;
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

void PlayerInput::update() {
    if (!read_touch_input) return;
    // The plain mapping of the rig's names, without the game's dead zones, response curve or
    // assisted fire: enough to play a kit scene with keyboard, mouse, pad or touch rig.
    moveX = button_axis("Left", "Right") + TouchInput::get_axis("Joystick Move X");
    moveY = button_axis("Back", "Forward") + TouchInput::get_axis("Joystick Move Y");
    lookX = TouchInput::get_axis_raw("Mouse X") + TouchInput::get_axis("Joystick Look X");
    lookY = TouchInput::get_axis_raw("Mouse Y") + TouchInput::get_axis("Joystick Look Y");
    fireHold = TouchInput::get_axis_raw("Xbox R Trigger") > 0.1f || held("Fire");
    zoomHold = TouchInput::get_axis_raw("Xbox L Trigger") > 0.1f || held("Zoom");
    mouseWheel = TouchInput::get_axis("Mouse Scroll Wheel");
    dpad(TouchInput::get_axis("Xbox Dpad X"), xboxDpadLeftHold, xboxDpadRightHold, xboxDpadLeftPress, xboxDpadRightPress);
    dpad(TouchInput::get_axis("Xbox Dpad Y"), xboxDpadDownHold, xboxDpadUpHold, xboxDpadDownPress, xboxDpadUpPress);

    poll_named_buttons();
    static const char* const k_select[10] = {"Select Weapon 0", "Select Weapon 1", "Select Weapon 2", "Select Weapon 3",
                                             "Select Weapon 4", "Select Weapon 5", "Select Weapon 6", "Select Weapon 7",
                                             "Select Weapon 8", "Select Weapon 9"};
    bool* const slots[10] = {&selectWeap0Press, &selectWeap1Press, &selectWeap2Press, &selectWeap3Press,
                             &selectWeap4Press, &selectWeap5Press, &selectWeap6Press, &selectWeap7Press,
                             &selectWeap8Press, &selectWeap9Press};
    for (int k = 0; k < 10; ++k) *slots[k] = pressed(k_select[k]);
}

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

void PlayerInput::poll_named_buttons() {
    firePress = pressed("Fire");
    zoomPress = pressed("Zoom");
    reloadPress = pressed("Reload");
    fireModePress = pressed("Fire Mode");
    jumpHold = held("Jump");
    jumpPress = pressed("Jump");
    crouchHold = held("Crouch");
    proneHold = held("Prone");
    sprintHold = held("Sprint");
    leanLeftHold = held("Lean Left");
    leanRightHold = held("Lean Right");
    useHold = held("Use");
    usePress = pressed("Use");
    usePressUp = TouchInput::get_button_up("Use");
    toggleCameraHold = held("Toggle Camera");
    toggleCameraDown = pressed("Toggle Camera");
    grenadeHold = held("Throw Grenade");
    meleePress = pressed("Melee Attack");
    flashlightPress = pressed("Toggle Flashlight");
    holsterPress = pressed("Holster Weapon");
    dropPress = pressed("Drop Weapon");
    bulletTimePress = pressed("Bullet Time");
    deadzonePress = pressed("Toggle Deadzone Aiming");
    helpPress = pressed("Help");
    menuPress = pressed("Main Menu");
    pausePress = pressed("Pause");
    selectNextPress = pressed("Select Next Weapon");
    selectPrevPress = pressed("Select Previous Weapon");
    selectGrenPress = pressed("Select Next Grenade");
}

}  // namespace rb
