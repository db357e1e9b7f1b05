#include "kits/registry/KitComponents.h"

namespace rb {

void install_loading_kit(const KitSetup& /*setup*/) {}

}  // namespace rb
