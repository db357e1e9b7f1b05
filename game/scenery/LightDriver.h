// A light set anew every frame by a rule. The scenes' blinking and flickering lights
// (FlickeringLights, RadioTowerScr, FlickeringLightsDimer) are this one behaviour; each only
// names its fields, which light it drives, and what that light becomes in a frame.
#pragma once

#include "engine/core/ContentError.h"
#include "engine/core/Reflect.h"
#include "engine/scene/SceneComponents.h"

namespace game {

class LightDriver : public rb::Component {
public:
    void update() override { drive(driven()); }

protected:
    // The light on this object, unless a subclass drives another.
    virtual rb::Light& driven() const {
        if (rb::Light* l = get_component<rb::Light>()) return *l;
        throw rb::ContentError(game_object().path() + " has no Light to drive");
    }
    virtual void drive(rb::Light& light) = 0;
};

}  // namespace game
