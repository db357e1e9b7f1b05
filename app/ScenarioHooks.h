// The scenario commands that the kits bring (input, physics contacts, ads, sound, links).
#pragma once

#include "app/Scenario.h"

namespace rb {
void add_kit_scenario_hooks(ScenarioHost& host);

// One file per kit under app/hooks/.
void add_touch_hooks(ScenarioHost& host);     // hold, release, axis
void add_physics_hooks(ScenarioHost& host);   // touch, enter
void add_ads_hooks(ScenarioHost& host);       // ad next
void add_sound_hooks(ScenarioHost& host);     // expect sound
void add_platform_hooks(ScenarioHost& host);  // expect url, expect quit
void add_shooter_hooks(ScenarioHost& host);   // kill, kill-enemies
}  // namespace rb
