#pragma once

namespace game {
// Registers every game component with the class registry under its scene name.
void register_game_components();
}  // namespace game
