// The names of the rig's controls that the player's input asks for every frame, kept found
// (see TouchName): the kit's PlayerInput and the game's InputControl read the same ones.
#pragma once

#include "kits/touch/TouchInput.h"

namespace rb::controls {

extern const TouchName k_left, k_right, k_back, k_forward;
extern const TouchName k_move_x, k_move_y, k_look_x, k_look_y, k_mouse_x, k_mouse_y, k_wheel;
extern const TouchName k_right_trigger, k_left_trigger, k_dpad_x, k_dpad_y;
extern const TouchName k_fire, k_zoom, k_reload, k_fire_mode, k_jump, k_crouch, k_prone, k_sprint, k_lean_left,
    k_lean_right, k_use, k_toggle_camera, k_grenade, k_melee, k_flashlight, k_holster, k_drop, k_bullet_time,
    k_deadzone, k_help, k_menu, k_pause, k_next, k_previous, k_next_grenade;
extern const TouchName k_select[10];  // "Select Weapon 0" ... "Select Weapon 9"

}  // namespace rb::controls
