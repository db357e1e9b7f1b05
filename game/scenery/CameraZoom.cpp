/*
 * Rewrites the local position on every update, so AdjustPosition() takes effect at the next one
 * and other local moves are overwritten.
 */
#include "game/scenery/CameraZoom.h"

namespace game {

void CameraZoom::AdjustPosition(float newPosition) { position = newPosition; }

void CameraZoom::update() { transform().set_local_position({-position, position, position}); }

void CameraZoom::describe(rb::ClassBuilder<CameraZoom>& c) {
    c.field("position", &CameraZoom::position).op("AdjustPosition", &CameraZoom::AdjustPosition);
}

}  // namespace game
