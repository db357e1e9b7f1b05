// A hit-point gauge in the world: a bar that shrinks along its own forward axis with the
// filled fraction and turns with the main camera, and a 3D text "hit points/total" that
// reads from the camera. powerbarset is wired in the scene.
//
// Scene-set: TextPower. TotalPoint and hitpoint default to 100; keep TotalPoint above 0.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class powerbar : public rb::Component {
public:
    float power = 1.0f;
    float TotalPoint = 100.0f;
    float hitpoint = 100.0f;
    rb::CompRef<rb::Text3D> TextPower;

    void start() override;
    void update() override;

    void powerbarset(float f_hitpoint);

    static void describe(rb::ClassBuilder<powerbar>& c);
};

}  // namespace game
