// Drives a boat from the keys Z, S, Q and D: Z and S are throttle and brake (which is which
// follows the drive direction), Q and D the rudder; tapping S or Z while the engine stands
// still selects astern or forward.
#pragma once

#include "engine/core/Reflect.h"
#include "kits/water/PropellerBoat.h"

namespace game {

class BoatController : public rb::Component {
public:
    rb::CompRef<rb::PropellerBoat> ship;
    bool forward = true;

    void update() override;
    static void describe(rb::ClassBuilder<BoatController>& c);
};

}  // namespace game
