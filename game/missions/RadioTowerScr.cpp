#include "game/missions/RadioTowerScr.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneComponents.h"

namespace game {

rb::Light& RadioTowerScr::light() const {
    if (rb::Light* l = get_component<rb::Light>()) return *l;
    throw rb::ContentError(game_object().path() + " has no Light for RadioTowerScr to blink");
}

void RadioTowerScr::start() { light().intensity = LightOnIntensity; }

void RadioTowerScr::update() {
    SecondsPassed += rb::Time::delta_time();
    rb::Light& l = light();
    // Exact comparisons on purpose: the phase is read back from the light itself.
    if (l.intensity == LightOnIntensity && SecondsPassed >= BlinkSpeed) {
        l.intensity = LightOffIntensity;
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
