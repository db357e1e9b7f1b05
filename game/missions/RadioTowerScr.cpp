/*
 * Blinks a light as a two-phase machine: start puts the light in its on phase, and drive adds up
 * frame time and flips the phase once BlinkSpeed is reached. SecondsPassed holds only the time, so
 * the phase itself is never stored.
 */
#include "game/missions/RadioTowerScr.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneComponents.h"

namespace game {

void RadioTowerScr::start() { driven().intensity = LightOnIntensity; }

void RadioTowerScr::drive(rb::Light& l) {
    SecondsPassed += rb::Time::delta_time();
    // Exact comparisons on purpose: the phase is read back from the light itself.
    if (l.intensity == LightOnIntensity && SecondsPassed >= BlinkSpeed) {
        l.intensity = LightOffIntensity;
        // Overshoot is dropped: with BlinkSpeed 1 and a flip at 1.02 s, the next phase still
        // counts from 0.
        SecondsPassed = 0;
    } else if (l.intensity == LightOffIntensity && SecondsPassed >= BlinkSpeed) {
        l.intensity = LightOnIntensity;
        SecondsPassed = 0;
    }
}

void RadioTowerScr::describe(rb::ClassBuilder<RadioTowerScr>& c) {
    c.field("BlinkSpeed", &RadioTowerScr::BlinkSpeed)
        .field("LightOnIntensity", &RadioTowerScr::LightOnIntensity)
        .field("LightOffIntensity", &RadioTowerScr::LightOffIntensity)
        .runtime_field("SecondsPassed", &RadioTowerScr::SecondsPassed);
}

}  // namespace game
