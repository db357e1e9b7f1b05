/*
 * Activates the stand at a given index and deactivates the others; an index outside the list, as
 * any is when the list is empty, logs an error and changes nothing.
 */
#include "engine/scene/Showcase.h"

#include "engine/core/Log.h"

namespace rb {

void Showcase::Show(int32_t n) {
    if (n < 0 || static_cast<size_t>(n) >= stands.size()) {
        log_error("Showcase has " + std::to_string(stands.size()) + " stands; there is no stand " + std::to_string(n));
        return;
    }
    for (size_t i = 0; i < stands.size(); ++i)
        if (GameObject* s = stands[i].get()) s->set_active(static_cast<int32_t>(i) == n);
    shown = n;
}

void Showcase::describe(ClassBuilder<Showcase>& c) {
    c.field("stands", &Showcase::stands);
    c.field("shown", &Showcase::shown);
    c.op("Show", &Showcase::Show);
}

}  // namespace rb
