// Generational handles: a reference to an object or component that reads as empty once its
// target is gone, instead of dangling. An Id names a slot of the registry and the generation
// of its occupant (the registry's storage is in Handle.h).
#pragma once

#include <cstdint>

namespace rb {

struct Id {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0 never names a live slot
    explicit operator bool() const { return gen != 0; }
    friend bool operator==(const Id&, const Id&) = default;
};

}  // namespace rb
