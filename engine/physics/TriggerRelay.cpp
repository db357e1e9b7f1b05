/*
 * Tests the other object's tag, then counts, then raises the event, so handlers read the updated
 * count.
 */
#include "engine/physics/TriggerRelay.h"

#include <limits>

namespace rb {

void TriggerRelay::on_trigger_enter(GameObject& other) {
    if (!tag.empty() && !other.compare_tag(tag)) return;
    // Holds at 2147483647, since signed overflow is undefined; the event still fires.
    if (enters < std::numeric_limits<int32_t>::max()) ++enters;
    on_enter.raise();
}

void TriggerRelay::describe(ClassBuilder<TriggerRelay>& c) {
    c.field("tag", &TriggerRelay::tag).field("on_enter", &TriggerRelay::on_enter).field("enters", &TriggerRelay::enters);
}

}  // namespace rb
