/*
 * Runs a sequence while enabled that places the object anew each frame from a fixed origin and
 * offset_at(). The phase comes from game time, not from the moment of enabling, so objects with
 * equal rates move in step.
 */
#include "game/scenery/AircraftDemo/Hover.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace game::AircraftDemo {

float Hover::offset_at(double time) const {
    double x = time * static_cast<double>(rate);
    double m = x - 2.0 * std::floor(x / 2.0);  // x mod 2, also for a negative rate
    // A triangle wave: m of 0.5, 1 and 1.5 gives 0.5, 1 and 0.5.
    float p = static_cast<float>(1.0 - std::fabs(m - 1.0));
    return smooth ? p * p * (3 - 2 * p) : p;
}

rb::Sequence Hover::hover() {
    // Taken once; offsets are added to this origin, so they never accumulate.
    const rb::Vec3 origin = transform().position();
    for (;;) {
        transform().set_position(origin + direction.normalized() * distance * offset_at(rb::Time::time()));
        co_await rb::next_frame();
    }
}

void Hover::on_enable() { start_sequence(hover()); }

void Hover::on_disable() { stop_all_sequences(); }

void Hover::describe(rb::ClassBuilder<Hover>& c) {
    c.field("smooth", &Hover::smooth)
        .field("direction", &Hover::direction)
        .field("distance", &Hover::distance)
        .field("rate", &Hover::rate)
        .field("start", &Hover::start)
        .field("end", &Hover::end);
}

}  // namespace game::AircraftDemo
