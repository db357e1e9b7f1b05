/*
 * Switches a scene object off after a fixed wait, through a coroutine that start launches.
 */
#include "game/missions/removeinTime.h"

namespace game {

namespace {
constexpr double k_remove_after = 3.0;
}  // namespace

void removeinTime::start() { start_sequence(delayRemove()); }

rb::Sequence removeinTime::delayRemove() {
    co_await rb::wait_seconds(k_remove_after);
    // Deactivated, not destroyed, so it can be switched on again later.
    RemoveTargit->set_active(false);
}

void removeinTime::describe(rb::ClassBuilder<removeinTime>& c) { c.field("RemoveTargit", &removeinTime::RemoveTargit); }

}  // namespace game
