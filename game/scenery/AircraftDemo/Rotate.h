// A constant spin of the showcase (propellers, turntables, the orbiting camera's pivot):
// `rate` degrees per second about `direction`, in the object's own axes. Not the ambient
// Rotate of the levels; scenes name this one AircraftDemoRotate.
#pragma once

#include "engine/core/Reflect.h"

namespace game::AircraftDemo {

class Rotate : public rb::Component {
public:
    rb::Vec3 direction;
    float rate = 0;

    void update() override;
    static void describe(rb::ClassBuilder<Rotate>& c);
};

}  // namespace game::AircraftDemo
