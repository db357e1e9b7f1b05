// A light that flickers at random: each frame it is on when a fresh draw in [0, 1] is at most
// `speed` (0.95: dark about one frame in twenty).
#pragma once

#include "engine/core/Reflect.h"
#include "engine/scene/SceneComponents.h"

namespace game {

class FlickeringLights : public rb::Component {
public:
    rb::CompRef<rb::Light> flashingLight;
    float randomNumber = 0;
    float speed = 0.95f;

    void start() override;
    void update() override;
    static void describe(rb::ClassBuilder<FlickeringLights>& c);
};

}  // namespace game
