// The showcase's cinematic: a "Start Cinematic" button presents each aircraft in turn through
// the cinematic camera for 28.75 s of game time, lowering its landing gear after 17 s; Escape
// ends the whole run at once and gives the free camera and the selector back.
#pragma once

#include "engine/core/Reflect.h"
#include "game/scenery/AircraftDemo/CameraController.h"
#include "game/scenery/AircraftDemo/DisplayController.h"

namespace game::AircraftDemo {

class TrackController : public rb::Component {
public:
    rb::CompRef<CameraController> cameraController;
    rb::CompRef<DisplayController> displayController;
    rb::TransformRef userCamera;
    rb::TransformRef cinematicCamera;
    bool locked = false;

    static constexpr double k_shot_seconds = 28.75;
    static constexpr double k_gear_seconds = 17;

    rb::Sequence StartCinematic();

    void awake() override;
    void on_gui(rb::Gui& gui) override;
    static void describe(rb::ClassBuilder<TrackController>& c);
};

}  // namespace game::AircraftDemo
