#include "app/ScenarioHooks.h"

namespace rb {

void add_touch_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
