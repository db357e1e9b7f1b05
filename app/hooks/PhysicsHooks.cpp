#include "app/ScenarioHooks.h"

namespace rb {

void add_physics_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
