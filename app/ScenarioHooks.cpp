#include "app/ScenarioHooks.h"

namespace rb {

void add_kit_scenario_hooks(ScenarioHost& /*host*/) {
    // Each kit adds its commands and expectations here.
}

}  // namespace rb
