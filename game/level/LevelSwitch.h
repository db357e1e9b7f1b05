// Switches on the content of the level being played, on creation of a gameplay scene: in
// story mode the root at index "Selected_Level" of the HUD's `levels` list (every other root
// off, the survival arena off); in survival mode the arena and its set-up (environment, sky,
// lights, background sound). It sits on the HUD object after UI_Custom and reads the level
// roots and the set-up from UI_Custom's fields, where the scenes list them.
//
// A "Selected_Level" with no entry in `levels` switches on no level content.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class UI_Custom;

class LevelSwitch : public rb::Component {
public:
    void awake() override;
    static void describe(rb::ClassBuilder<LevelSwitch>&) {}

private:
    static void switch_story_level(UI_Custom& hud);
    void switch_survival_arena(UI_Custom& hud);
};

}  // namespace game
