// A constant spin of the showcase (propellers, turntables, the orbiting camera's pivot):
// `rate` degrees per second about `direction`, in the object's own axes. Not the ambient
// Rotate of the levels; scenes name this one AircraftDemoRotate.
#pragma once

#include "game/scenery/Spin.h"

namespace game::AircraftDemo {

class Rotate : public Spin {
public:
    rb::Vec3 direction;
    float rate = 0;

    static void describe(rb::ClassBuilder<Rotate>& c);

protected:
    rb::Vec3 turn(float dt) const override { return direction.normalized() * (rate * dt); }
};

}  // namespace game::AircraftDemo
