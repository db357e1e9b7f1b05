#include "app/ScenarioHooks.h"

namespace rb {

void add_sound_hooks(ScenarioHost& /*host*/) {}

}  // namespace rb
