#include "kits/registry/KitComponents.h"

namespace rb {

void install_water_kit(const KitSetup& /*setup*/) {}

}  // namespace rb

namespace rb {
void register_water_components() {}
}  // namespace rb
