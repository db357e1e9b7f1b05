#include "app/ScenarioHooks.h"

namespace rb {

void add_shooter_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
