#include "game/registry/GameComponents.h"

namespace game {

void register_scenery_components() {}

}  // namespace game
