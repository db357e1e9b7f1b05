// A row of stands shown one at a time, for pictures and previews: `Show N` makes stand N
// active (its exhibits and the camera it holds) and every other stand inactive. The first
// stand shows when the scene begins.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class Showcase : public Component {
public:
    std::vector<ObjectRef> stands;
    int32_t shown = 0;  // run-time: the stand on show
    void awake() override { Show(0); }
    void Show(int32_t n);
    static void describe(ClassBuilder<Showcase>& c);
};

}  // namespace rb
