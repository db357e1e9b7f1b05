// The controls: the touch-input kit's named buttons and axes become the kit's input fields,
// with the sticks' dead zone, the look curve, the d-pad presses and the gun-switch requests.
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/platform/PlayerSettings.h"
#include "game/player/InputControl.h"
#include "kits/shooter/ControlNames.h"
#include "kits/touch/TouchInput.h"

namespace game {

namespace {

using rb::TouchInput;
using rb::TouchName;

bool held(const TouchName& name) { return TouchInput::get_button(name); }
bool pressed(const TouchName& name) { return TouchInput::get_button_down(name); }

using namespace rb::controls;

// -1, 0 or +1 from two opposite buttons; both held cancel out.
float button_axis(bool negative, bool positive) {
    if (negative == positive) return 0;
    return positive ? 1.0f : -1.0f;
}

constexpr float k_trigger_threshold = 0.1f;

}  // namespace

void InputControl::poll() {
    leftHold = held(k_left);
    rightHold = held(k_right);
    forwardHold = held(k_forward);
    backHold = held(k_back);
    moveXButton = button_axis(leftHold, rightHold);
    moveYButton = button_axis(backHold, forwardHold);
    moveInput = dead_zone({TouchInput::get_axis(k_move_x), TouchInput::get_axis(k_move_y)});
    lookInput = dead_zone({TouchInput::get_axis(k_look_x), TouchInput::get_axis(k_look_y)});
    moveX = moveXButton + moveInput.x;
    moveY = moveYButton + moveInput.y;
    // The player's settings: mouse sensitivity, an inverted look, the field of view.
    const float sens = rb::PlayerSettings::sensitivity();
    const float flip = rb::PlayerSettings::get(rb::PlayerSettings::invert_y) ? -1.0f : 1.0f;
    lookX = TouchInput::get_axis_raw(k_mouse_x) * sens + AccelerateInput(lookInput.x);
    lookY = (TouchInput::get_axis_raw(k_mouse_y) * sens + AccelerateInput(lookInput.y)) * flip;
    if (rb::FpsPlayer* p = PlayerComponent.get())
        p->set_base_fov(static_cast<float>(rb::PlayerSettings::get(rb::PlayerSettings::field_of_view)));
    fireHold = TouchInput::get_axis_raw(k_right_trigger) > k_trigger_threshold || held(k_fire);
    zoomHold = TouchInput::get_axis_raw(k_left_trigger) > k_trigger_threshold || held(k_zoom);
    dpad_horizontal();
    dpad_vertical();
    mouseWheel = TouchInput::get_axis(k_wheel);

    poll_named_buttons();
    selectWeap1Press = pressed(k_select[1]);
    selectWeap2Press = pressed(k_select[2]);
    selectWeap3Press = pressed(k_select[3]);
    selectWeap4Press = pressed(k_select[4]);
    selectWeap5Press = pressed(k_select[5]);
    selectWeap6Press = pressed(k_select[6]);
    selectWeap7Press = pressed(k_select[7]);
    selectWeap8Press = pressed(k_select[8]);
    selectWeap9Press = pressed(k_select[9]);
    selectWeap0Press = pressed(k_select[0]);
}

rb::Vec2 InputControl::dead_zone(rb::Vec2 v) const {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len < deadzone) return {};
    // A stick at rest with no dead zone, or a dead zone of the whole throw, has no direction
    // to scale: it reads as centred rather than as NaN.
    if (len <= 0 || deadzone >= 1) return {};
    const float k = (len - deadzone) / (1 - deadzone) / len;
    return {v.x * k, v.y * k};
}

float InputControl::AccelerateInput(float input) const {
    return input * 0.25f * (std::fabs(input) * 4) * rb::Time::smooth_delta_time() * 60;
}

namespace {

// One d-pad axis: the hold, press and latch fields of its two directions.
struct DpadDirection {
    bool& hold;
    bool& press;
    bool& latch;
};

// A press is true in the first frame of a held direction only; the latch re-arms when the
// axis returns to the centre. Fields a case does not name keep their values.
void dpad_axis(float a, DpadDirection negative, DpadDirection positive) {
    if (!(a > 0) && !(a < 0)) {  // centred (or no reading)
        positive.hold = negative.hold = false;
        positive.press = negative.press = false;
        positive.latch = negative.latch = false;
        return;
    }
    DpadDirection& on = a > 0 ? positive : negative;
    DpadDirection& off = a > 0 ? negative : positive;
    off.hold = false;
    on.hold = true;
    off.latch = false;
    on.press = !on.latch;
    on.latch = true;
}

}  // namespace

void InputControl::dpad_horizontal() {
    dpad_axis(TouchInput::get_axis(k_dpad_x), {xboxDpadLeftHold, xboxDpadLeftPress, xbdpLstate},
              {xboxDpadRightHold, xboxDpadRightPress, xbdpRstate});
}

void InputControl::dpad_vertical() {
    dpad_axis(TouchInput::get_axis(k_dpad_y), {xboxDpadDownHold, xboxDpadDownPress, xbdpDstate},
              {xboxDpadUpHold, xboxDpadUpPress, xbdpUstate});
}

void InputControl::switch_requests() {
    struct Request {
        bool InputControl::*flag;
        bool rb::PlayerInput::*press;
    };
    static constexpr Request k_requests[] = {
        {&InputControl::forgunchange2, &rb::PlayerInput::selectWeap2Press},
        {&InputControl::forgunchange3, &rb::PlayerInput::selectWeap3Press},
        {&InputControl::forgunchange4, &rb::PlayerInput::selectWeap4Press},
        {&InputControl::forgunchange5, &rb::PlayerInput::selectWeap5Press},
        {&InputControl::forgunchange6, &rb::PlayerInput::selectWeap6Press},
    };
    for (const Request& r : k_requests) {
        if (!(this->*r.flag)) continue;
        this->*r.press = true;
        this->*r.flag = false;
    }
}

}  // namespace game
