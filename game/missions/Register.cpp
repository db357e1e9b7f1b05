#include "game/registry/GameComponents.h"

namespace game {

void register_missions_components() {}

}  // namespace game
