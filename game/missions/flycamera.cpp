/*
 * Runs a timed chain of three camera shots with the on-screen controls hidden. start launches the
 * coroutine and hides the controls; the coroutine hands over from camera to camera after each wait
 * and gives the controls back at the end.
 */
#include "game/missions/flycamera.h"

namespace game {

void flycamera::start() {
    start_sequence(delayforcamera());
    convasbutton->set_active(false);
    Crosshair->set_active(false);
}

rb::Sequence flycamera::delayforcamera() {
    // The waits add up: with delays of 2, 3 and 4, the cameras change at 2 s and 5 s and the
    // controls return at 9 s.
    co_await rb::wait_seconds(delay);
    // camera1 is never switched on here, so the scene has to start with it active.
    camera1->set_active(false);
    camera2->set_active(true);
    co_await rb::wait_seconds(delay2);
    camera2->set_active(false);
    camera3->set_active(true);
    co_await rb::wait_seconds(delay3);
    camera3->set_active(false);
    extraobj->set_active(true);
    convasbutton->set_active(true);
    Crosshair->set_active(true);
}

void flycamera::describe(rb::ClassBuilder<flycamera>& c) {
    c.field("camera1", &flycamera::camera1)
        .field("camera2", &flycamera::camera2)
        .field("camera3", &flycamera::camera3)
        .field("convasbutton", &flycamera::convasbutton)
        .field("Crosshair", &flycamera::Crosshair)
        .field("extraobj", &flycamera::extraobj)
        .field("delay", &flycamera::delay)
        .field("delay2", &flycamera::delay2)
        .field("delay3", &flycamera::delay3);
}

}  // namespace game
