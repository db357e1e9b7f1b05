#include "app/ScenarioHooks.h"

namespace rb {

void add_ads_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
