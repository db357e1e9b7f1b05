/*
 * Adds the four settings components to the class registry under their string names; this has to
 * run before anything looks one of them up by name.
 */
#include "engine/core/Reflect.h"
#include "game/registry/GameComponents.h"
#include "game/settings/PlayerPref.h"
#include "game/settings/SettingsPanel.h"
#include "game/settings/profile_name_script.h"
#include "game/settings/soundbtn.h"

namespace game {

void register_settings_components() {
    rb::ClassRegistry::add<PlayerPref>("PlayerPref");
    rb::ClassRegistry::add<soundbtn>("soundbtn");
    rb::ClassRegistry::add<profile_name_script>("profile_name_script");
    rb::ClassRegistry::add<SettingsPanel>("SettingsPanel");
}

}  // namespace game
