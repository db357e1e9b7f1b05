/*
 * Makes the speed settable by name; turn() reads it each frame, so changes apply at the next
 * update.
 */
#include "game/scenery/RotateCube.h"

#include "engine/core/Engine.h"

namespace game {

void RotateCube::AdjustSpeed(float newSpeed) { speed = newSpeed; }


void RotateCube::describe(rb::ClassBuilder<RotateCube>& c) {
    c.field("speed", &RotateCube::speed).op("AdjustSpeed", &RotateCube::AdjustSpeed);
}

}  // namespace game
