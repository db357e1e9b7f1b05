// The free camera of the aircraft showcase: movement keys fly it, the look axes steer it while
// "Fire2" is held, Space and Left Shift raise and lower it, and an "Orbit" button spins its
// parent (the group's Rotate on the main camera's parent) until the next movement.
#pragma once

#include "engine/core/Reflect.h"

namespace game::AircraftDemo {

class CameraController : public rb::Component {
public:
    float speed = 5;
    float xSensitivity = 3;
    float ySensitivity = 2;
    bool mouseLock = false;
    bool orbiting = false;
    rb::TransformRef pivot;

    void Lock(bool m);

    void start() override;
    void update() override;
    void on_gui(rb::Gui& gui) override;
    static void describe(rb::ClassBuilder<CameraController>& c);

private:
    rb::Component& orbit_spin() const;
};

}  // namespace game::AircraftDemo
