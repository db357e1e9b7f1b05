// Floats its object back and forth along `direction`, `distance` from where it was when the
// component was enabled, at `rate` trips per second of game time (eased at the ends when
// `smooth`). Disabling stops it; enabling again starts over from the position it has then.
#pragma once

#include "engine/core/Reflect.h"

namespace game::AircraftDemo {

class Hover : public rb::Component {
public:
    bool smooth = false;
    rb::Vec3 direction;
    float distance = 0;
    float rate = 0;
    rb::Vec3 start;
    rb::Vec3 end;

    // 0 at the start position, 1 at the far end, for game time `time`.
    float offset_at(double time) const;

    void on_enable() override;
    void on_disable() override;
    static void describe(rb::ClassBuilder<Hover>& c);

private:
    rb::Sequence hover();
};

}  // namespace game::AircraftDemo
