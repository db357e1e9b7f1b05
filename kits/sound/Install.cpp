#include "kits/registry/KitComponents.h"

namespace rb {

void install_sound_kit(const KitSetup& /*setup*/) {}

}  // namespace rb
