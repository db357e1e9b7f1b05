/*
 * Registers by name the direction and rate from which turn() computes each step.
 */
#include "game/scenery/AircraftDemo/Rotate.h"

#include "engine/core/Engine.h"

namespace game::AircraftDemo {

void Rotate::describe(rb::ClassBuilder<Rotate>& c) {
    c.field("direction", &Rotate::direction).field("rate", &Rotate::rate);
}

}  // namespace game::AircraftDemo
