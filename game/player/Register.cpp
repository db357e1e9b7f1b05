#include "game/registry/GameComponents.h"

namespace game {

void register_player_components() {}

}  // namespace game
