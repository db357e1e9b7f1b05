/*
 * Copies HealthCounter into the text widget on each update, doing nothing while it is empty.
 */
#include "game/level/PlayerHealth.h"

namespace game {

void PlayerHealth::update() {
    if (HealthCounter.empty()) return;
    txt->text = HealthCounter;
}

void PlayerHealth::describe(rb::ClassBuilder<PlayerHealth>& c) { c.field("txt", &PlayerHealth::txt); }

}  // namespace game
