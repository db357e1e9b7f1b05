// On a loading scene with manual activation: once the target has loaded and waits, shows the
// prompt on its own object and activates the target at the next key that goes down.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class PressAnyKeyToContinue : public rb::Component {
public:
    rb::CompRef<rb::Text> text;  // the prompt, taken from the own object before the first frame
    bool sceneIsReady = false;

    void start() override;
    void update() override;

    static void describe(rb::ClassBuilder<PressAnyKeyToContinue>& c);

private:
    void ready();
};

}  // namespace game
