/*
 * Adds the physics system and then the navigation system to the engine, resetting navigation in
 * between, and registers both sets of components.
 */
#include "engine/nav/Cover.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "kits/registry/KitComponents.h"

namespace rb {

void install_physics(const KitSetup& /*setup*/) {
    Engine::get().add_system(&Physics::system());
    Navigation::reset();
    Engine::get().add_system(&Navigation::system());
}

void register_physics_components() {
    Physics::register_components();
    register_nav_components();
}

}  // namespace rb
