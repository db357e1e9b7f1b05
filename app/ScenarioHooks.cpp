/*
 * Hands one host to each kit's add function in turn, touch kit first.
 */
#include "app/ScenarioHooks.h"

namespace rb {

void add_kit_scenario_hooks(ScenarioHost& host) {
    add_touch_hooks(host);
    add_physics_hooks(host);
    add_ads_hooks(host);
    add_sound_hooks(host);
    add_platform_hooks(host);
    add_shooter_hooks(host);
}

}  // namespace rb
