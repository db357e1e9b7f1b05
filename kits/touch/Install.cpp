#include "kits/registry/KitComponents.h"

namespace rb {

void install_touch_kit(const KitSetup& /*setup*/) {}

}  // namespace rb
