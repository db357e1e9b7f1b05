/*
 * Plays an intro as a list of timed steps. start hides the controls and launches the sequence,
 * which gets the list from the derived class's steps() and works through it in order. Nothing in
 * the base class brings the controls back, so the last step of each list must.
 */
#include "game/missions/CameraShots.h"

namespace game {

void CameraShots::start() {
    start_sequence(delayforcamera());
    convasbutton->set_active(false);
    Crosshair->set_active(false);
}

rb::Sequence CameraShots::delayforcamera() {
    for (const Step& step : steps()) {
        // Each wait starts when the previous step ends: delays of 2 and 3 switch at about 2 and 5
        // seconds.
        co_await rb::wait_seconds(step.wait);
        // Off comes before on, so an object listed in both ends up active.
        for (const rb::ObjectRef& o : step.off) o->set_active(false);
        for (const rb::ObjectRef& o : step.on) o->set_active(true);
    }
}

std::vector<CameraShots::Step> flycamera::steps() const {
    return {
        {delay, {camera1}, {camera2}},
        {delay2, {camera2}, {camera3}},
        {delay3, {camera3}, {extraobj, convasbutton, Crosshair}},
    };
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

// The first step switches nothing off, so camera1 is left as it is until the second step.
std::vector<CameraShots::Step> flycamera2::steps() const {
    return {
        {delay1, {}, {camera2, obj}},
        {delay2, {camera1, camera2, obj2}, {convasbutton, Crosshair}},
    };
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
