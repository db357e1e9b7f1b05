// Shows the loading facility's progress (0 to 100) on the slider of its own object.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class ProgressBar : public rb::Component {
public:
    rb::CompRef<rb::Slider> slider;  // taken from the own object before the first frame

    void start() override;
    void update() override;

    static void describe(rb::ClassBuilder<ProgressBar>& c);
};

}  // namespace game
