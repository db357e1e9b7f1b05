/*
 * Turns the object at a constant idle rate every frame and adds a drag turn between pointer down
 * and pointer up. Pointer down stores the reference position; update() measures the movement from
 * it and then moves it on.
 */
#include "game/scenery/Rotate.h"

#include "engine/core/Engine.h"
#include "kits/touch/TouchInput.h"

namespace game {

namespace {
rb::Vec3 pointer() {
    rb::Vec2 p = rb::TouchInput::pointer_position();
    return {p.x, p.y, 0};
}
}  // namespace

void Rotate::start() {
    _sensitivity = 0.4f;
    _rotation = {};
}

void Rotate::on_pointer_down() {
    _isRotating = true;
    _mouseReference = pointer();
}

void Rotate::on_pointer_up() { _isRotating = false; }

void Rotate::update() {
    transform().rotate({0, rb::Time::delta_time() * k_idle_degrees_per_second, 0}, rb::Space::self);
    if (!_isRotating) return;
    // The drag turn follows the pointer, not the clock: it works at time scale 0 too.
    rb::Vec3 d = pointer() - _mouseReference;
    _mouseOffset = d;
    // 10 units right and 5 up give -(10 + 5) * 0.4 = -6 degrees; equal moves right and down cancel
    // out.
    _rotation.y = -(d.x + d.y) * _sensitivity;
    transform().rotate(_rotation, rb::Space::self);
    // Without this the next frame would apply the same movement again.
    _mouseReference = pointer();
}

void Rotate::describe(rb::ClassBuilder<Rotate>& c) {
    c.field("_sensitivity", &Rotate::_sensitivity)
        .field("_mouseReference", &Rotate::_mouseReference)
        .runtime_field("_mouseOffset", &Rotate::_mouseOffset)
        .runtime_field("_rotation", &Rotate::_rotation)
        .runtime_field("_isRotating", &Rotate::_isRotating);
}

}  // namespace game
