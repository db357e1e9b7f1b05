// A light on this object that blinks between two intensities, BlinkSpeed seconds of game
// time in each. It goes by the light's current intensity: a light that something else has
// set to neither of the two stops blinking.
//
// Scene-set: BlinkSpeed, LightOnIntensity, LightOffIntensity. Needs a Light on its object.
#pragma once

#include "game/scenery/LightDriver.h"

namespace game {

class RadioTowerScr : public LightDriver {
public:
    float BlinkSpeed = 1.0f;
    float LightOnIntensity = 1.0f;
    float LightOffIntensity = 0.0f;
    float SecondsPassed = 0.0f;  // time spent in the current phase

    void start() override;

    static void describe(rb::ClassBuilder<RadioTowerScr>& c);

protected:
    void drive(rb::Light& light) override;
};

}  // namespace game
