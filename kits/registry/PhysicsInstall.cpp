#include "engine/physics/Physics.h"
#include "kits/registry/KitComponents.h"

namespace rb {

void install_physics(const KitSetup& /*setup*/) { Engine::get().add_system(&Physics::system()); }

void register_physics_components() { Physics::register_components(); }

}  // namespace rb
