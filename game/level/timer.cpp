/*
 * Rebuilds the clock text from the platform's local time on every update, with no state kept
 * between frames.
 */
#include "game/level/timer.h"

#include "engine/platform/Platform.h"

namespace game {

std::string timer::LeadingZero(int32_t n) const {
    std::string s = std::to_string(n);
    // 7 becomes "07". The size check also keeps the unsigned subtraction from wrapping for longer
    // text such as "123".
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

void timer::update() {
    const rb::LocalTime now = rb::Platform::local_time();
    textClock->text = LeadingZero(now.hours) + ":" + LeadingZero(now.minutes) + ":" + LeadingZero(now.seconds);
}

void timer::describe(rb::ClassBuilder<timer>& c) { c.field("textClock", &timer::textClock); }

}  // namespace game
