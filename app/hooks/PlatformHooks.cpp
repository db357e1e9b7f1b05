#include "app/ScenarioHooks.h"

namespace rb {

void add_platform_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
