// A propeller boat: a rudder and a throttle moved in small steps by the controls, a drive
// direction, and an engine that follows the throttle at a limited pace. Every physics step the
// engine's thrust pushes the boat's rigid body along its forward axis at the propeller, while
// the propeller is under water, and the rudder turns the body about its up axis.
//
//   - class: PropellerBoat
//     propeller: ./Propeller     # where the thrust pushes; default the body's centre of mass
//     max_thrust: 9000           # newtons at full engine speed
//     rudder_torque: 6000        # newton metres at full rudder and full engine speed
#pragma once

#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"

namespace rb {

class PropellerBoat : public Component {
public:
    ObjectRef propeller;
    float max_thrust = 9000;
    float rudder_torque = 6000;
    float rudder_step = 0.05f;    // per rudder call, of the full deflection
    float throttle_step = 0.01f;  // per throttle call
    float brake_fraction = 0.1f;  // a brake call takes this share of the throttle away
    float spool_rate = 0.5f;      // engine speed change per second, in throttle units

    // The controls. Rudder in [-1, 1] (right is positive), throttle in [0, 1].
    void rudder_left();
    void rudder_right();
    void throttle_up();
    void throttle_down();
    void brake();
    void reverse();  // flips the drive direction

    float rudder() const { return rudder_; }
    float throttle() const { return throttle_; }
    // 0 (exactly) when the engine has stopped, up to 1 at full throttle.
    float engine_speed() const { return engine_speed_; }
    bool forward_drive() const { return drive_ > 0; }

    // Force and torque of the last physics step (zero while the propeller was dry).
    Vec3 last_thrust() const { return last_thrust_; }
    Vec3 last_torque() const { return last_torque_; }

    void awake() override;
    void fixed_update() override;
    static void describe(ClassBuilder<PropellerBoat>& c);

private:
    void set_throttle(float t);
    CompRef<Rigidbody> body_;
    float rudder_ = 0;
    float throttle_ = 0;
    float engine_speed_ = 0;
    float drive_ = 1;
    Vec3 last_thrust_;
    Vec3 last_torque_;
};

}  // namespace rb
