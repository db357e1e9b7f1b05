#include "engine/core/Reflect.h"
#include "kits/registry/KitComponents.h"
#include "kits/water/Ocean.h"
#include "kits/water/PropellerBoat.h"

namespace rb {

// The water kit has no system of its own: its components work in the physics step.
void install_water_kit(const KitSetup& /*setup*/) {}

void register_water_components() {
    ClassRegistry::add<Ocean>("Ocean");
    ClassRegistry::add<PropellerBoat>("PropellerBoat");
}

}  // namespace rb
