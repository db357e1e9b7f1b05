/*
 * Registers the menu component under the name "Main_Menu" in the class registry.
 */
#include "engine/core/Reflect.h"
#include "game/frontend/Main_Menu.h"
#include "game/registry/GameComponents.h"

namespace game {

void register_frontend_components() { rb::ClassRegistry::add<Main_Menu>("Main_Menu"); }

}  // namespace game
