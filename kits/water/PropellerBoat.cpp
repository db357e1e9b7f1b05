#include "kits/water/PropellerBoat.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "kits/water/Ocean.h"

namespace rb {

void PropellerBoat::rudder_left() { rudder_ = clampf(rudder_ - rudder_step, -1, 1); }
void PropellerBoat::rudder_right() { rudder_ = clampf(rudder_ + rudder_step, -1, 1); }
void PropellerBoat::throttle_up() { set_throttle(throttle_ + throttle_step); }
void PropellerBoat::throttle_down() { set_throttle(throttle_ - throttle_step); }
void PropellerBoat::brake() { set_throttle(throttle_ * (1 - brake_fraction)); }

// Within half a step of either end the throttle snaps to it: float steps would otherwise leave
// a residue that keeps the engine turning, and a stopped engine must read exactly 0.
void PropellerBoat::set_throttle(float t) {
    const float snap = 0.5f * throttle_step;
    throttle_ = t < snap ? 0 : t > 1 - snap ? 1 : t;
}
void PropellerBoat::reverse() { drive_ = -drive_; }

void PropellerBoat::awake() {
    Rigidbody* rb = get_component<Rigidbody>();
    if (!rb) throw ContentError(game_object().path() + " has no Rigidbody for its propeller to push");
    body_ = CompRef<Rigidbody>(rb);
}

void PropellerBoat::fixed_update() {
    // move_towards lands on the throttle exactly, so a closed throttle stops the engine at 0.
    engine_speed_ = move_towards(engine_speed_, throttle_, spool_rate * Time::fixed_delta_time());
    last_thrust_ = {};
    last_torque_ = {};
    Rigidbody* rb = body_.get();
    if (!rb) return;  // creation reported the missing body
    Rigidbody& body = *rb;
    Vec3 at = propeller ? propeller->transform().position() : body.world_center_of_mass();
    if (engine_speed_ == 0 || Ocean::wave_height(at) < at.y) return;
    const float push = drive_ * engine_speed_;
    last_thrust_ = transform().forward() * (push * max_thrust);
    // Astern, the stern leads: the same rudder turns the bow the other way.
    last_torque_ = transform().up() * (rudder_ * push * rudder_torque);
    body.add_force_at_position(last_thrust_, at);
    body.add_torque(last_torque_);
}

void PropellerBoat::describe(ClassBuilder<PropellerBoat>& c) {
    c.field("propeller", &PropellerBoat::propeller)
        .field("max_thrust", &PropellerBoat::max_thrust)
        .field("rudder_torque", &PropellerBoat::rudder_torque)
        .field("rudder_step", &PropellerBoat::rudder_step)
        .field("throttle_step", &PropellerBoat::throttle_step)
        .field("brake_fraction", &PropellerBoat::brake_fraction)
        .field("spool_rate", &PropellerBoat::spool_rate)
        .op("rudder_left", &PropellerBoat::rudder_left)
        .op("rudder_right", &PropellerBoat::rudder_right)
        .op("throttle_up", &PropellerBoat::throttle_up)
        .op("throttle_down", &PropellerBoat::throttle_down)
        .op("brake", &PropellerBoat::brake)
        .op("reverse", &PropellerBoat::reverse);
}

}  // namespace rb
