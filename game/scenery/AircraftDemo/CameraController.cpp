/*
 * Polls input to move and turn its own object, and switches the Rotate on the live camera's parent
 * on or off. update() settles the look state first, then moves, then turns, so pressing or
 * releasing Fire2 counts in the same frame. The orbiting flag is shared: on_gui() toggles it, and
 * horizontal or vertical movement clears it.
 */
#include "game/scenery/AircraftDemo/CameraController.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Gui.h"
#include "game/scenery/AircraftDemo/Rotate.h"
#include "kits/touch/TouchInput.h"

namespace game::AircraftDemo {

using rb::TouchInput;
using rb::Vec3;

// True frees and shows the cursor and makes update() skip its look step; false captures and hides
// the cursor and lets the look axes turn the object.
void CameraController::Lock(bool m) {
    mouseLock = m;
    TouchInput::set_cursor_locked(!m);
    TouchInput::set_cursor_visible(m);
}

void CameraController::start() {
    pivot = rb::TransformRef(game_object().parent());
    Lock(true);
}

// Looks the spin up afresh on each call, so it follows whichever camera is current; a missing
// camera, parent or Rotate throws.
rb::Component& CameraController::orbit_spin() const {
    rb::Camera* cam = rb::Camera::current(scene());
    if (!cam) throw rb::ContentError("no live camera to orbit");
    rb::GameObject* parent = cam->game_object().parent();
    if (!parent) throw rb::ContentError(cam->game_object().path() + " has no parent to orbit with");
    if (Rotate* spin = parent->get_component<Rotate>()) return *spin;
    throw rb::ContentError(parent->path() + " has no AircraftDemoRotate to orbit with");
}

void CameraController::update() {
    if (TouchInput::get_button("Fire2"))
        Lock(false);
    else if (TouchInput::get_button_up("Fire2"))
        Lock(true);

    const float h = TouchInput::get_axis("Horizontal");
    const float v = TouchInput::get_axis("Vertical");
    // Just these two axes end the orbit; Space and Left Shift leave it running.
    if (v != 0 || h != 0) {
        orbiting = false;
        orbit_spin().set_enabled(false);
    }

    const float step = speed * rb::Time::delta_time();
    float up = 0;
    if (TouchInput::get_key("Space")) up = step;
    // Subtracting makes the two keys cancel when both are held.
    if (TouchInput::get_key("Left Shift")) up -= step;
    transform().translate({h * step, up, v * step}, rb::Space::self);

    if (mouseLock) return;
    const float pitch = -TouchInput::get_axis("Mouse Y") * ySensitivity;
    const float yaw = TouchInput::get_axis("Mouse X") * xSensitivity;
    transform().rotate({pitch, yaw, 0}, rb::Space::self);
    Vec3 e = transform().euler_angles();
    // Pitch and yaw about the object's own axes build up roll, so roll is zeroed after each turn
    // to keep the view level.
    transform().set_euler_angles({e.x, e.y, 0});
}

void CameraController::on_gui(rb::Gui& gui) {
    const float height = static_cast<float>(gui.screen_height());
    if (gui.button({20, height - 110, 100, 25}, "Orbit")) {
        orbiting = !orbiting;
        orbit_spin().set_enabled(orbiting);
    }
}

void CameraController::describe(rb::ClassBuilder<CameraController>& c) {
    c.field("speed", &CameraController::speed)
        .field("xSensitivity", &CameraController::xSensitivity)
        .field("ySensitivity", &CameraController::ySensitivity)
        .field("mouseLock", &CameraController::mouseLock)
        .field("orbiting", &CameraController::orbiting)
        .field("pivot", &CameraController::pivot)
        .op("Lock", &CameraController::Lock);
}

}  // namespace game::AircraftDemo
