// Turns its object about its own x, y and z axes at the given degrees per second.
#pragma once

#include "game/scenery/Spin.h"

namespace game {

class RotateObjects : public Spin {
public:
    float speedX = 0;
    float speedY = 0;
    float speedZ = 0;

    static void describe(rb::ClassBuilder<RotateObjects>& c);

protected:
    rb::Vec3 turn(float dt) const override { return rb::Vec3{speedX, speedY, speedZ} * dt; }
};

}  // namespace game
