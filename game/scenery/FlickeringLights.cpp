/*
 * Switches the referenced light by one random draw per frame, after start() has turned it off.
 */
#include "game/scenery/FlickeringLights.h"

#include "engine/core/Engine.h"

namespace game {

void FlickeringLights::start() { flashingLight->set_enabled(false); }

void FlickeringLights::drive(rb::Light& light) {
    randomNumber = rb::Random::value();
    // A speed of 1 or more keeps the light on, a negative one keeps it dark.
    light.set_enabled(randomNumber <= speed);
}

void FlickeringLights::describe(rb::ClassBuilder<FlickeringLights>& c) {
    c.field("flashingLight", &FlickeringLights::flashingLight)
        .field("randomNumber", &FlickeringLights::randomNumber)
        .field("speed", &FlickeringLights::speed);
}

}  // namespace game
