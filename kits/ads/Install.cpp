#include "kits/registry/KitComponents.h"

namespace rb {

void install_ads_kit(const KitSetup& /*setup*/) {}

}  // namespace rb
