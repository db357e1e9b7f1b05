#include "kits/registry/KitComponents.h"

namespace rb {

void install_shooter_kit(const KitSetup& /*setup*/) {}

}  // namespace rb

namespace rb {
void register_shooter_components() {}
}  // namespace rb
