// A constant turn of its object, in the object's own axes. The spinning components of the
// scenes (RotateCube, RotateObjects, AircraftDemoRotate) are this one behaviour; each only
// names its fields and says how far they turn the object in a frame of dt seconds.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace game {

class Spin : public rb::Component {
public:
    void update() override { transform().rotate(turn(rb::Time::delta_time()), rb::Space::self); }

protected:
    // Euler degrees about the object's own x, y and z axes.
    virtual rb::Vec3 turn(float dt) const = 0;
};

}  // namespace game
