#include "engine/core/Engine.h"
#include "kits/ads/TestProvider.h"
#include "kits/registry/KitComponents.h"

namespace rb {

// Test providers only. The desktop program calls TestAds::set_interactive(true) once it
// draws the test ads itself.
void install_ads_kit(const KitSetup& /*setup*/) { Engine::get().add_system(&ads::ads_system()); }

}  // namespace rb
