/*
 * Turns held keys into rudder, throttle and brake calls on the referenced boat, with the forward
 * flag deciding which of Z and S drives and which brakes.
 */
#include "game/scenery/BoatController.h"

#include "kits/touch/TouchInput.h"

namespace game {

using rb::TouchInput;

void BoatController::update() {
    rb::PropellerBoat& boat = *ship;
    const char* throttle_key = forward ? "Z" : "S";
    const char* brake_key = forward ? "S" : "Z";

    if (TouchInput::get_key("Q")) boat.rudder_left();
    if (TouchInput::get_key("D")) boat.rudder_right();

    if (TouchInput::get_key(throttle_key)) {
        boat.throttle_up();
    } else if (TouchInput::get_key(brake_key)) {
        boat.throttle_down();
        boat.brake();
    }
    // With neither key held the throttle runs down by itself.
    if (!TouchInput::get_key("Z") && !TouchInput::get_key("S")) boat.throttle_down();

    // Needs a fresh key press at zero engine speed: holding S while braking to a stop does not
    // reverse, it must be released and pressed again.
    if (boat.engine_speed() == 0 && TouchInput::get_key_down("S") && forward) {
        forward = false;
        boat.reverse();
    } else if (boat.engine_speed() == 0 && TouchInput::get_key_down("Z") && !forward) {
        forward = true;
        boat.reverse();
    }
}

void BoatController::describe(rb::ClassBuilder<BoatController>& c) {
    c.field("ship", &BoatController::ship).field("forward", &BoatController::forward);
}

}  // namespace game
