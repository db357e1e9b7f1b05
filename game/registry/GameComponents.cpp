/*
 * Runs the subsystem registrars in a set order; level precedes player so that its kill report is
 * registered first.
 */
#include "game/registry/GameComponents.h"

namespace game {

void register_game_components() {
    register_settings_components();
    register_frontend_components();
    register_level_components();
    register_player_components();
    register_missions_components();
    register_ads_components();
    register_scenery_components();
}

}  // namespace game
