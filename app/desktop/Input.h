// Keyboard, mouse and game controllers into the touch kit's device controls ("key:W",
// "mouse:left", "mouse:x", "pad:leftx" ...), which the rig maps to the names the game polls.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

namespace rb::desktop {

class DeviceInput {
public:
    ~DeviceInput();
    void key(const SDL_KeyboardEvent& e);
    // Let go every key and mouse button the game still sees held (focus lost, text entry).
    void release_all();
    void mouse_button(int sdl_button, bool down);
    bool mouse_button_held(int sdl_button) const;
    void mouse_motion(int dx, int dy);  // relative motion, window pixels (y down)
    void mouse_wheel(float notches);
    void controller_added(int device_index);
    void controller_removed(SDL_JoystickID id);
    void controller_axis(const SDL_ControllerAxisEvent& e);
    void controller_button(const SDL_ControllerButtonEvent& e);
    // Held on any plugged-in controller, and the stick's farthest reading (-1..1) across them.
    bool pad_held(SDL_GameControllerButton b) const;
    float pad_axis(SDL_GameControllerAxis a) const;

private:
    std::vector<SDL_GameController*> pads_;
    std::vector<SDL_Keycode> held_keys_;
    std::array<bool, 6> mouse_held_{};
};

}  // namespace rb::desktop
