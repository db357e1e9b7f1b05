// Turns its object about its own vertical axis at `speed` degrees per second.
#pragma once

#include "game/scenery/Spin.h"

namespace game {

class RotateCube : public Spin {
public:
    float speed = 10;

    void AdjustSpeed(float newSpeed);
    static void describe(rb::ClassBuilder<RotateCube>& c);

protected:
    rb::Vec3 turn(float dt) const override { return {0, speed * dt, 0}; }
};

}  // namespace game
