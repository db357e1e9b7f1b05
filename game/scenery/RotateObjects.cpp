/*
 * Makes the three axis speeds settable by name; Spin::update() applies them each frame through
 * turn().
 */
#include "game/scenery/RotateObjects.h"

#include "engine/core/Engine.h"

namespace game {

void RotateObjects::describe(rb::ClassBuilder<RotateObjects>& c) {
    c.field("speedX", &RotateObjects::speedX)
        .field("speedY", &RotateObjects::speedY)
        .field("speedZ", &RotateObjects::speedZ);
}

}  // namespace game
