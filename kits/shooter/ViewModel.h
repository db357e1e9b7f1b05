// How the first-person gun moves in the player's hands, on the object that holds the weapons
// under the camera. It only moves that object and shows its own flash and tracer; what the
// weapons do is theirs.
//
//   sway     the gun lags a little behind a turn of the view and settles back
//   bob      walking and running rock it in step with the player's ground speed
//   idle     a slow breathing drift
//   recoil   each shot kicks it back and the muzzle up
//   reload   it dips and tilts while the magazine is changed
//   aim      aiming down the sights brings it to the middle of the view, the motions damped
//   flash    a muzzle flash for a moment at each shot, at the muzzle of the gun in hand
//   tracer   a streak from the muzzle along the shot
//
// Scene fields: flash_model ["muzzle_flash"], flash_time [0.05] s, tracer_speed [250] m/s.
// Run-time fields: bob_phase, aim (0 hip, 1 at the sights).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace rb {

class FpsPlayer;
class Weapon;

class ViewModel : public Component {
public:
    std::string flash_model = "muzzle_flash";
    float flash_time = 0.05f;
    float tracer_speed = 250;

    // Run-time state.
    float bob_phase = 0;
    float aim = 0;

    void start() override;
    void update() override;
    static void describe(ClassBuilder<ViewModel>& c);

    // One frame of motion for `dt` seconds (tests call it directly): the player's ground speed,
    // whether they aim, reload, fired this frame, and how far the view turned (degrees).
    void animate(float dt, float ground_speed, bool aiming, bool reloading, bool fired, float yaw_turn, float pitch_turn);
    GameObject* flash() const { return flash_; }
    GameObject* tracer() const { return tracer_; }

private:
    FpsPlayer* player() const;
    void place_flash(const Weapon& w);

    Vec3 rest_;
    Vec3 hip_;  // where the gun in hand sits at the hip (its own local place)
    Quat last_view_;
    bool have_view_ = false;
    const Weapon* last_weapon_ = nullptr;
    int last_shots_ = 0;
    float sway_x_ = 0, sway_y_ = 0, kick_ = 0, reload_ = 0, breath_ = 0, flash_left_ = 0, tracer_left_ = 0;
    GameObject* flash_ = nullptr;
    GameObject* tracer_ = nullptr;
    Vec3 tracer_dir_;
};

}  // namespace rb
