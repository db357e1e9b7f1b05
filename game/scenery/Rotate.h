// Turns its object slowly about its own vertical axis, and further under a drag that began
// on its collider (moving the pointer right or up turns it the other way, 0.4 degrees per unit).
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class Rotate : public rb::Component {
public:
    float _sensitivity = 0;
    rb::Vec3 _mouseReference;
    rb::Vec3 _mouseOffset;
    rb::Vec3 _rotation;
    bool _isRotating = false;

    static constexpr float k_idle_degrees_per_second = 25;

    void start() override;
    void update() override;
    void on_pointer_down() override;
    void on_pointer_up() override;
    static void describe(rb::ClassBuilder<Rotate>& c);
};

}  // namespace game
