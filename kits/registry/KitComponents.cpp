#include "kits/registry/KitComponents.h"

namespace rb {

void register_kit_components() {
    register_physics_components();
    register_shooter_components();
    register_water_components();
}

void install_kits(const KitSetup& setup) {
    // Engine services first: the kits above them may read settings and cast rays.
    install_platform_services(setup);
    install_physics(setup);
    install_touch_kit(setup);
    install_sound_kit(setup);
    install_loading_kit(setup);
    install_ads_kit(setup);
    install_shooter_kit(setup);
    install_water_kit(setup);
}

}  // namespace rb
