// A count that moves whenever a scene's tree changes: an object made, removed or put under
// another parent, or a component added to an object. A reader that keeps what it found under
// an object (the characters a rule watches) looks again only when the count has moved.
#pragma once

#include <cstdint>

namespace rb {

uint64_t hierarchy_revision();
void note_hierarchy_change();

}  // namespace rb
