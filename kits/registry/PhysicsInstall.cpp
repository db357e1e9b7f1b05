#include "kits/registry/KitComponents.h"

namespace rb {

void install_physics(const KitSetup& /*setup*/) {}
void register_physics_components() {}

}  // namespace rb
