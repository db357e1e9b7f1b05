// A placeholder object: at creation its visible mesh goes, and whatever else it carries (a
// collider, triggers, markers) stays in place.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class Proxies : public rb::Component {
public:
    void awake() override;
    static void describe(rb::ClassBuilder<Proxies>& c);
};

}  // namespace game
