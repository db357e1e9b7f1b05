// Writes the objective caption of the level being played (the stored "Selected_Level") into
// objectiveText before the first frame. Levels without a caption of their own (0, 15 and
// above) keep the scene's text.
//
// Scene-set: objectiveText.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class AutoText : public rb::Component {
public:
    rb::CompRef<rb::Text> objectiveText;

    void start() override;

    static void describe(rb::ClassBuilder<AutoText>& c);
};

}  // namespace game
