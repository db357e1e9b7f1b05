#include "game/scenery/RotateCube.h"

#include "engine/core/Engine.h"

namespace game {

void RotateCube::AdjustSpeed(float newSpeed) { speed = newSpeed; }

void RotateCube::update() { transform().rotate({0, speed * rb::Time::delta_time(), 0}, rb::Space::self); }

void RotateCube::describe(rb::ClassBuilder<RotateCube>& c) {
    c.field("speed", &RotateCube::speed).op("AdjustSpeed", &RotateCube::AdjustSpeed);
}

}  // namespace game
