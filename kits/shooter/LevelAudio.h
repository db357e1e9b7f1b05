// A level's own sound while its object is active: a music piece and a looping ambience
// (wind, birds, the sea) from the sound catalogue. Switching the object off (the result
// screens do) stops both.
//
// Scene fields: music [""], ambience [""]: names in content/sounds.yaml; empty for none.
#pragma once

#include <string>

#include "engine/core/Reflect.h"

namespace rb {

class LevelAudio : public Component {
public:
    std::string music;
    std::string ambience;

    void on_enable() override;
    void on_disable() override;

    static void describe(ClassBuilder<LevelAudio>& c) {
        c.field("music", &LevelAudio::music);
        c.field("ambience", &LevelAudio::ambience);
    }
};

}  // namespace rb
