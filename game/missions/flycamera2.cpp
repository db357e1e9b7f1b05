/*
 * Brings in a second camera shot for a set time while the on-screen controls are hidden. start
 * launches the coroutine, which adds the second shot, then ends both shots together and restores
 * the controls.
 */
#include "game/missions/flycamera2.h"

namespace game {

void flycamera2::start() {
    start_sequence(delayforcamera());
    convasbutton->set_active(false);
    Crosshair->set_active(false);
}

rb::Sequence flycamera2::delayforcamera() {
    co_await rb::wait_seconds(delay1);
    // camera1 is not switched off here but together with camera2: with delays of 2 and 3, both go
    // off at 5 s.
    camera2->set_active(true);
    obj->set_active(true);
    co_await rb::wait_seconds(delay2);
    camera1->set_active(false);
    camera2->set_active(false);
    obj2->set_active(false);
    convasbutton->set_active(true);
    Crosshair->set_active(true);
}

void flycamera2::describe(rb::ClassBuilder<flycamera2>& c) {
    c.field("camera1", &flycamera2::camera1)
        .field("camera2", &flycamera2::camera2)
        .field("obj", &flycamera2::obj)
        .field("obj2", &flycamera2::obj2)
        .field("convasbutton", &flycamera2::convasbutton)
        .field("Crosshair", &flycamera2::Crosshair)
        .field("delay1", &flycamera2::delay1)
        .field("delay2", &flycamera2::delay2);
}

}  // namespace game
