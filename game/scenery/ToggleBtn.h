// A marker some scene buttons carry; it has no fields and does nothing.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class ToggleBtn : public rb::Component {
public:
    static void describe(rb::ClassBuilder<ToggleBtn>&) {}
};

}  // namespace game
