#include "game/registry/GameComponents.h"

namespace game {

void register_ads_components() {}

}  // namespace game
