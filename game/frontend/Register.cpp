#include "game/registry/GameComponents.h"

namespace game {

void register_frontend_components() {}

}  // namespace game
