/*
 * Turns the UI-named buttons and the stick into focus moves, presses and a back signal.
 * begin_frame does the work once a frame and keeps the outcome in one static State, which
 * back_down and navigating read until the next call. It reads TouchInput's state for the frame, so
 * that must be up to date first.
 */
#include "kits/touch/MenuNav.h"

#include <array>

#include "engine/core/Engine.h"
#include "engine/ui/Focus.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

constexpr float k_repeat_delay = 0.4f;  // seconds held before a direction repeats
constexpr float k_repeat_every = 0.12f;
constexpr float k_stick_on = 0.6f, k_stick_off = 0.3f;

struct Direction {
    const char* button;
    UiFocus::Move move;
    const char* axis;
    float sign;
    bool held = false;
    bool stick = false;  // the stick holds this way
    float since = 0;     // held for
    float next = 0;      // the next repeat at
};

struct State {
    std::array<Direction, 4> dirs{{{"UI Up", UiFocus::Move::up, "Joystick Move Y", 1},
                                   {"UI Down", UiFocus::Move::down, "Joystick Move Y", -1},
                                   {"UI Left", UiFocus::Move::left, "Joystick Move X", -1},
                                   {"UI Right", UiFocus::Move::right, "Joystick Move X", 1}}};
    bool back = false;
    bool navigating = false;
};

State& st() {
    static State s;
    return s;
}

// Whether the direction steps this frame: once when it goes down, then repeating.
bool steps(Direction& d, float dt) {
    // The sign makes a push this way positive. Two thresholds stop a stick near the edge from
    // flickering: at 0.45 it stays held if it was, but does not start a hold.
    float v = TouchInput::get_axis_raw(d.axis) * d.sign;
    d.stick = d.stick ? v > k_stick_off : v > k_stick_on;
    bool held = TouchInput::get_button(d.button) || d.stick;
    bool was = d.held;
    d.held = held;
    if (!held) return false;
    if (!was) {
        d.since = 0;
        d.next = k_repeat_delay;
        return true;
    }
    d.since += dt;
    if (d.since < d.next) return false;
    // Added to the old target, not to `since`, so frame length does not shift the rhythm: steps
    // fall at 0, 0.4, 0.52 and 0.64 seconds. A long frame still gives one step.
    d.next += k_repeat_every;
    return true;
}

}  // namespace

void MenuNav::begin_frame() {
    State& s = st();
    s.back = false;
    Scene* scene = Engine::get().scene();
    s.navigating = scene && !TouchInput::cursor_locked() && !TouchInput::controls_shown();
    if (!s.navigating) {
        // Forgetting the holds makes a direction still held when menus return count as a fresh
        // press.
        for (Direction& d : s.dirs) d.held = d.stick = false;
        UiFocus::clear();
        return;
    }
    if (!UiFocus::refresh(*scene)) {
        for (Direction& d : s.dirs) d.held = d.stick = false;
        // Back still works when there is no focus to move.
        s.back = TouchInput::get_button_down("UI Cancel");
        return;
    }
    const float dt = Time::unscaled_delta_time();
    for (Direction& d : s.dirs)
        if (steps(d, dt)) UiFocus::move(d.move);
    if (TouchInput::get_button_down("UI Next")) {
        bool shift = TouchInput::get_key("Left Shift") || TouchInput::get_key("Right Shift");
        UiFocus::move(shift ? UiFocus::Move::previous : UiFocus::Move::next);
    }
    if (TouchInput::get_button_down("UI Submit")) UiFocus::activate();
    s.back = TouchInput::get_button_down("UI Cancel");
}

bool MenuNav::back_down() { return st().back; }

bool MenuNav::navigating() { return st().navigating; }

void MenuNav::reset() {
    st() = State{};
    UiFocus::reset();
}

}  // namespace rb
