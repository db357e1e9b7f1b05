// Holds its object at (-position, position, position) in its parent's space: one number
// moves a camera in and out along its diagonal.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class CameraZoom : public rb::Component {
public:
    float position = 1;

    void AdjustPosition(float newPosition);
    void update() override;
    static void describe(rb::ClassBuilder<CameraZoom>& c);
};

}  // namespace game
