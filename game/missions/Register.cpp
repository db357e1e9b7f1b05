/*
 * Ties mission component classes to the text names under which the class registry holds them. The
 * registration has to run before anything looks one of these classes up.
 */
#include "engine/core/Reflect.h"
#include "game/missions/AutoText.h"
#include "game/missions/CameraShots.h"
#include "game/missions/EdgeClimbTriggerActivate.h"
#include "game/missions/RadioTowerScr.h"
#include "game/missions/close_menu.h"
#include "game/missions/removeinTime.h"
#include "game/missions/shakecamera.h"
#include "game/missions/tankTrigger.h"
#include "game/registry/GameComponents.h"

namespace game {

void register_missions_components() {
    // The start step of a mission rule finds its timed sequence through this entry; without it
    // that step throws a ContentError.
    rb::ClassRegistry::add<tankTrigger>("tankTrigger");
    rb::ClassRegistry::add<flycamera>("flycamera");
    rb::ClassRegistry::add<flycamera2>("flycamera2");
    rb::ClassRegistry::add<shakecamera>("shakecamera");
    rb::ClassRegistry::add<removeinTime>("removeinTime");
    rb::ClassRegistry::add<RadioTowerScr>("RadioTowerScr");
    rb::ClassRegistry::add<AutoText>("AutoText");
    rb::ClassRegistry::add<close_menu>("close_menu");
    rb::ClassRegistry::add<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate");
}

}  // namespace game
