// Switches RemoveTargit off 3 s of game time after the object's first frame.
//
// Scene-set: RemoveTargit.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class removeinTime : public rb::Component {
public:
    rb::ObjectRef RemoveTargit;

    void start() override;
    rb::Sequence delayRemove();

    static void describe(rb::ClassBuilder<removeinTime>& c);
};

}  // namespace game
