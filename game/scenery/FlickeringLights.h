// A light that flickers at random: each frame it is on when a fresh draw in [0, 1] is at most
// `speed` (0.95: dark about one frame in twenty).
#pragma once

#include "game/scenery/LightDriver.h"

namespace game {

class FlickeringLights : public LightDriver {
public:
    rb::CompRef<rb::Light> flashingLight;
    float randomNumber = 0;
    float speed = 0.95f;

    void start() override;
    static void describe(rb::ClassBuilder<FlickeringLights>& c);

protected:
    rb::Light& driven() const override { return flashingLight.checked(); }
    void drive(rb::Light& light) override;
};

}  // namespace game
