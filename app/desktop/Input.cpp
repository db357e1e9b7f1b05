/*
 * Translates SDL keyboard, mouse and controller events into named values for
 * TouchInput::feed_device, such as "key:", "mouse:" and "pad:" names. Keys and mouse buttons that
 * are down are remembered, so release_all can let go of them when their release events will not
 * arrive. Controllers are opened and closed as they come and go, and pad_held and pad_axis read
 * them directly instead of through the fed values.
 */
#include "app/desktop/Input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "kits/touch/TouchInput.h"

namespace rb::desktop {

namespace {

// Indexed by SDL's button number, which starts at 1; slot 0 is a filler that the range check in
// mouse_button keeps out of reach.
const char* const k_mouse_names[6] = {nullptr, "mouse:left", "mouse:middle", "mouse:right", "mouse:x1", "mouse:x2"};

// Built once: controller events come many times a frame and these names are too long for
// a string's inline buffer.
const std::string& pad_axis_name(int axis) {
    static const auto names = [] {
        std::array<std::string, SDL_CONTROLLER_AXIS_MAX> n;
        for (int i = 0; i < SDL_CONTROLLER_AXIS_MAX; ++i)
            if (const char* s = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(i))) n[i] = std::string("pad:") + s;
        return n;
    }();
    // A lasting empty string, so the function can return a reference for an axis out of range too.
    // Callers take an empty name as "no such axis".
    static const std::string none;
    return axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX ? names[axis] : none;
}

const std::string& pad_button_name(int button) {
    static const auto names = [] {
        std::array<std::string, SDL_CONTROLLER_BUTTON_MAX> n;
        for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i)
            if (const char* s = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(i)))
                n[i] = std::string("pad:") + s;
        return n;
    }();
    static const std::string none;
    return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX ? names[button] : none;
}

void feed_key(SDL_Keycode sym, bool down) {
    const char* name = SDL_GetKeyName(sym);
    // SDL gives an empty name for keys it does not know; those are not fed.
    if (!name || !*name) return;
    TouchInput::feed_device(std::string("key:") + name, down ? 1.0f : 0.0f);
}

}  // namespace

DeviceInput::~DeviceInput() {
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
}

void DeviceInput::key(const SDL_KeyboardEvent& e) {
    // Auto-repeat sends more key-down events for a key already held; only the first press counts.
    if (e.repeat) return;
    bool down = e.type == SDL_KEYDOWN;
    auto it = std::find(held_keys_.begin(), held_keys_.end(), e.keysym.sym);
    if (down && it == held_keys_.end()) held_keys_.push_back(e.keysym.sym);
    if (!down) {
        if (it == held_keys_.end()) return;  // its press went elsewhere (a text field)
        held_keys_.erase(it);
    }
    feed_key(e.keysym.sym, down);
}

void DeviceInput::release_all() {
    // Calls feed_key rather than key(), which would erase from held_keys_ while this loop walks
    // it.
    for (SDL_Keycode k : held_keys_) feed_key(k, false);
    held_keys_.clear();
    for (int b = 1; b < 6; ++b)
        if (mouse_held_[b]) mouse_button(b, false);
}

void DeviceInput::mouse_button(int b, bool down) {
    if (b < 1 || b > 5) return;
    // Recorded here for presses and releases alike, so release_all clears the flags simply by
    // calling this function.
    mouse_held_[b] = down;
    TouchInput::feed_device(k_mouse_names[b], down ? 1.0f : 0.0f);
}

bool DeviceInput::mouse_button_held(int b) const { return b >= 1 && b <= 5 && mouse_held_[b]; }

void DeviceInput::mouse_motion(int dx, int dy) {
    if (dx) TouchInput::feed_device("mouse:x", static_cast<float>(dx));
    // SDL's y grows downwards, so the sign is flipped: moving the mouse up by 5 arrives as -5 and
    // is fed as +5. A zero step is not fed at all.
    if (dy) TouchInput::feed_device("mouse:y", static_cast<float>(-dy));
}

void DeviceInput::mouse_wheel(float notches) {
    if (notches != 0) TouchInput::feed_device("mouse:wheel", notches);
}

void DeviceInput::controller_added(int index) {
    if (!SDL_IsGameController(index)) return;
    // `index` is only a position in the current device list, while the instance id stays with a
    // pad as long as it is connected. That makes the id the right key for spotting a pad that is
    // already open, which would otherwise enter pads_ twice.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (SDL_GameControllerFromInstanceID(id)) return;  // already open
    if (SDL_GameController* p = SDL_GameControllerOpen(index)) {
        pads_.push_back(p);
        const char* name = SDL_GameControllerName(p);
        log_info(std::string("game controller connected: ") + (name ? name : "unnamed"));
    }
}

void DeviceInput::controller_removed(SDL_JoystickID id) {
    SDL_GameController* p = SDL_GameControllerFromInstanceID(id);
    // A joystick that was never opened as a controller has nothing to undo.
    if (!p) return;
    // Nothing stays pushed by a pad that is gone.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) TouchInput::feed_device(pad_axis_name(a), 0);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) TouchInput::feed_device(pad_button_name(b), 0);
    // Dropped from the list before closing, so neither pad_held nor the destructor meets a closed
    // handle.
    pads_.erase(std::remove(pads_.begin(), pads_.end(), p), pads_.end());
    SDL_GameControllerClose(p);
}

void DeviceInput::controller_axis(const SDL_ControllerAxisEvent& e) {
    const std::string& name = pad_axis_name(e.axis);
    if (name.empty()) return;
    // The raw range is lopsided, -32768 to 32767, so the far negative end comes out just past -1
    // and needs the clamp.
    float v = std::clamp(static_cast<float>(e.value) / 32767.0f, -1.0f, 1.0f);
    // SDL's stick y grows downwards; the rig's grows upwards.
    if (e.axis == SDL_CONTROLLER_AXIS_LEFTY || e.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
    TouchInput::feed_device(name, v);
}

bool DeviceInput::pad_held(SDL_GameControllerButton b) const {
    // Any connected pad will do; which one holds the button is not told.
    for (SDL_GameController* p : pads_)
        if (SDL_GameControllerGetButton(p, b)) return true;
    return false;
}

// Returns the reading furthest from rest over all pads, sign kept: -0.6 on one and 0.4 on another
// give -0.6, and no pads give 0. Stick y keeps SDL's downward direction here, unlike the values
// controller_axis feeds.
float DeviceInput::pad_axis(SDL_GameControllerAxis a) const {
    float far = 0;
    for (SDL_GameController* p : pads_) {
        const float v = static_cast<float>(SDL_GameControllerGetAxis(p, a)) / 32767.0f;
        if (std::fabs(v) > std::fabs(far)) far = v;
    }
    return far;
}

void DeviceInput::controller_button(const SDL_ControllerButtonEvent& e) {
    const std::string& name = pad_button_name(e.button);
    // Button numbers without a name come back empty and are dropped; any event type other than a
    // press feeds 0.
    if (!name.empty()) TouchInput::feed_device(name, e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
}

}  // namespace rb::desktop
