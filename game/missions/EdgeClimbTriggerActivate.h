// Switches triggerToActivate's collider on when any collider enters this object's trigger,
// whatever its tag. Nothing switches it off again.
//
// Scene-set: triggerToActivate (an object with a collider).
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class EdgeClimbTriggerActivate : public rb::Component {
public:
    rb::ObjectRef triggerToActivate;

    void on_trigger_enter(rb::GameObject& other) override;

    static void describe(rb::ClassBuilder<EdgeClimbTriggerActivate>& c);
};

}  // namespace game
