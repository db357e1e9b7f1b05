// A smart banner at the top of the screen from the start of the scene that holds it. It does
// not start the mediation package: the scene's own start-up (the HUD, the menu) does that.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class bannertop : public rb::Component {
public:
    void start() override;
    static void describe(rb::ClassBuilder<bannertop>& /*c*/) {}
};

}  // namespace game
