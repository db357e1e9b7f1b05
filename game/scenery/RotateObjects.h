// Turns its object about its own x, y and z axes at the given degrees per second.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class RotateObjects : public rb::Component {
public:
    float speedX = 0;
    float speedY = 0;
    float speedZ = 0;

    void update() override;
    static void describe(rb::ClassBuilder<RotateObjects>& c);
};

}  // namespace game
