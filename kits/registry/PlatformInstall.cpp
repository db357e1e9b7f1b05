#include "kits/registry/KitComponents.h"

namespace rb {

void install_platform_services(const KitSetup& /*setup*/) {}

}  // namespace rb
