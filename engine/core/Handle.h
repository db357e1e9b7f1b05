// The registry's storage behind the generational handles (Id.h): slots are recycled, and the
// generation tells an old handle from the new occupant. Only the object registry
// (Object.cpp) includes this.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Id.h"

namespace rb {

template <class T>
class SlotPool {
public:
    Id add(T* p) {
        uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        Slot& s = slots_[i];
        s.ptr = p;
        s.gen = next_gen(s.gen);
        return {i, s.gen};
    }
    void remove(Id id) {
        if (id.index < slots_.size() && slots_[id.index].gen == id.gen) {
            slots_[id.index].ptr = nullptr;
            free_.push_back(id.index);
        }
    }
    T* get(Id id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.gen == id.gen ? s.ptr : nullptr;
    }

private:
    struct Slot {
        T* ptr = nullptr;
        uint32_t gen = 0;
    };
    static uint32_t next_gen(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace rb
