// Switches on the content of the level being played, on creation of a gameplay scene: in
// story mode the root at index "Selected_Level" of the HUD's `levels` list (every other root
// off, the survival arena off); in survival mode the arena and its set-up (environment, sky,
// lights, background sound). It sits on the HUD object after UI_Custom and reads the level
// roots and the set-up from UI_Custom's fields, where the scenes list them.
//
// A "Selected_Level" with no entry in `levels` switches on no level content.
#pragma once

#include <string>

#include "engine/core/Reflect.h"

namespace game {

class UI_Custom;

class LevelSwitch : public rb::Component {
public:
    void awake() override;
    static void describe(rb::ClassBuilder<LevelSwitch>&) {}

    // Whether a map's scene, loaded to be played now, builds the level file `level_file` it
    // includes: in story mode only the level awake() will switch on (content/levels/LevelNN
    // for "Selected_Level" N), in survival only the arena (Survival). The levels left out are
    // never played in that scene. Scenes other than the maps' build everything.
    static bool builds_include(const std::string& scene, const std::string& level_file);

private:
    static void switch_story_level(UI_Custom& hud);
    void switch_survival_arena(UI_Custom& hud);
};

}  // namespace game
