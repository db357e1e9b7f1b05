#include "game/registry/GameComponents.h"

namespace game {

void register_settings_components() {}

}  // namespace game
