// A smart banner at the bottom of the screen from the start of the scene that holds it.
// It also starts the mediation package, in case this scene is the first to ask.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class banner : public rb::Component {
public:
    void awake() override;
    void start() override;
    static void describe(rb::ClassBuilder<banner>& /*c*/) {}
};

}  // namespace game
