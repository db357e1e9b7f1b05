#include "game/registry/GameComponents.h"

namespace game {

void register_game_components() {
    // One line per subsystem folder.
}

}  // namespace game
