/*
 * Answers a trigger entry by enabling another object's collider, after checking that the target
 * has one, so that a badly set scene fails with the object's path.
 */
#include "game/missions/EdgeClimbTriggerActivate.h"

#include "engine/physics/Physics.h"

namespace game {

void EdgeClimbTriggerActivate::on_trigger_enter(rb::GameObject& /*other*/) {
    rb::GameObject& target = *triggerToActivate;
    if (!target.collider) throw rb::ContentError(target.path() + " has no collider to switch on");
    rb::Physics::set_collider_enabled(target, true);
}

void EdgeClimbTriggerActivate::describe(rb::ClassBuilder<EdgeClimbTriggerActivate>& c) {
    c.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

}  // namespace game
