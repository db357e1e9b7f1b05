// Turns its object about its own vertical axis at `speed` degrees per second.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class RotateCube : public rb::Component {
public:
    float speed = 10;

    void AdjustSpeed(float newSpeed);
    void update() override;
    static void describe(rb::ClassBuilder<RotateCube>& c);
};

}  // namespace game
