// The scenario commands that the kits bring (input, physics contacts, ads, sound, links).
#pragma once

#include "app/Scenario.h"

namespace rb {
void add_kit_scenario_hooks(ScenarioHost& host);
}
