#include "game/registry/GameComponents.h"

namespace game {

void register_level_components() {}

}  // namespace game
