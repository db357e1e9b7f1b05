#pragma once

namespace game {
// Registers every game component with the class registry under its scene name.
void register_game_components();

// One registrar per subsystem folder (game/<folder>/Register.cpp).
void register_settings_components();
void register_frontend_components();
void register_level_components();
void register_player_components();
void register_missions_components();
void register_ads_components();
void register_scenery_components();
}  // namespace game
