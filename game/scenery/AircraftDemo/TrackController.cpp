/*
 * Plays a timed sequence that shows the selector's aircraft one after another through a second
 * camera. While it runs, the free camera and the selector are disabled, and the locked flag hides
 * the start button. The closing steps undo this in one place, reached both when the list is
 * finished and after Escape.
 */
#include "game/scenery/AircraftDemo/TrackController.h"

#include "engine/core/Engine.h"
#include "engine/scene/Animator.h"
#include "engine/ui/Gui.h"
#include "kits/touch/TouchInput.h"

namespace game::AircraftDemo {

using rb::TouchInput;

// Both references are looked up in the scene here, replacing whatever the fields held before.
void TrackController::awake() {
    cameraController = rb::CompRef<CameraController>(scene().find_component<CameraController>());
    displayController = rb::CompRef<DisplayController>(scene().find_component<DisplayController>());
}

void TrackController::on_gui(rb::Gui& gui) {
    if (locked) return;
    if (gui.button({20, 80, 200, 25}, "Start Cinematic")) start_sequence(StartCinematic());
}

rb::Sequence TrackController::StartCinematic() {
    // Only handles across the waits: an object may be gone by the time the sequence resumes.
    locked = true;
    TouchInput::set_cursor_visible(false);
    cameraController->set_enabled(false);
    displayController->set_enabled(false);
    // A copy, so the loop does not depend on the selector's own list staying unchanged across the
    // waits.
    const std::vector<rb::TransformRef> aircraft = displayController->vehicles;
    for (const rb::TransformRef& v : aircraft) v->game_object().set_active(false);

    for (const rb::TransformRef& v : aircraft) {
        const rb::ObjectRef plane = v.object_ref();
        plane->set_active(true);
        userCamera->game_object().set_active(false);
        cinematicCamera->game_object().set_active(true);
        double t = 0;
        bool gear = false;
        for (;;) {
            // This leaves just the current shot, yet ends the whole run: the next aircraft reaches
            // this test without a wait in between, so the key still counts as going down and each
            // remaining shot breaks off in the same frame.
            if (TouchInput::get_key_down("Escape")) break;
            t += rb::Time::delta_time();
            co_await rb::next_frame();
            // Tested after the wait, so a shot ends on the first frame at or past its length,
            // before the gear test is reached.
            if (t >= k_shot_seconds) break;
            if (t > k_gear_seconds && !gear) {
                if (auto* anim = plane->get_component<rb::Animator>()) anim->set_bool("Landing Gear", true);
                // Set even without an Animator, so the lookup happens once per aircraft.
                gear = true;
            }
        }
        plane->set_active(false);
    }

    userCamera->game_object().set_active(true);
    cinematicCamera->game_object().set_active(false);
    cameraController->set_enabled(true);
    displayController->set_enabled(true);
    TouchInput::set_cursor_visible(true);
    // Cleared last, so the start button returns after the cameras and controls are restored.
    locked = false;
}

void TrackController::describe(rb::ClassBuilder<TrackController>& c) {
    c.field("cameraController", &TrackController::cameraController)
        .field("displayController", &TrackController::displayController)
        .field("userCamera", &TrackController::userCamera)
        .field("cinematicCamera", &TrackController::cinematicCamera)
        .field("locked", &TrackController::locked)
        .op("StartCinematic", &TrackController::StartCinematic);
}

}  // namespace game::AircraftDemo
