/*
 * Turns a death event into a failed level: player_Dead switches the body off and leaves the
 * delayed part to a sequence run by this component.
 */
#include "game/level/robert_dead.h"

#include "engine/core/Log.h"
#include "game/level/UI_Custom.h"

namespace game {

void robert_dead::player_Dead() {
    rb::log_info("Wafaat pa gaya Player :P");
    removebody->set_active(false);
    start_sequence(delayLevelFailed());
}

rb::Sequence robert_dead::delayLevelFailed() {
    co_await rb::wait_seconds(1.0);
    // _instance is read after the wait, so the HUD must still exist then.
    UI_Custom::_instance->show_levelFailed();
}

void robert_dead::describe(rb::ClassBuilder<robert_dead>& c) {
    c.field("removebody", &robert_dead::removebody);
    c.op("player_Dead", &robert_dead::player_Dead).op("delayLevelFailed", &robert_dead::delayLevelFailed);
}

}  // namespace game
