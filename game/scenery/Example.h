// Two loading actions for scene controls: into BigScene behind LoadScreen, or behind
// LoadScreenPressToContinue, holding the loaded scene until a key is pressed.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class Example : public rb::Component {
public:
    void Loadlevel();
    void Loadlevel2();

    static void describe(rb::ClassBuilder<Example>& c);
};

}  // namespace game
