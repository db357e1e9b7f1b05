// A clock of the device's local time, "HH:MM:SS" on the 24-hour clock, every frame. It
// shows wall-clock time, so it keeps running while the game is paused.
//
// Scene-set: textClock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class timer : public rb::Component {
public:
    rb::CompRef<rb::Text> textClock;

    void update() override;

    // n in decimal, padded on the left with "0" to at least two characters.
    std::string LeadingZero(int32_t n) const;

    static void describe(rb::ClassBuilder<timer>& c);
};

}  // namespace game
