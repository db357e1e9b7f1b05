// A trigger for content authors: turns contacts into a scene-wired event.
#pragma once

#include <string>

#include "engine/core/Reflect.h"

namespace rb {

// Raises `on_enter` when a collider whose tag equals `tag` (any collider when `tag` is empty)
// begins to overlap this object's trigger; `enters` counts those enters.
class TriggerRelay : public Component {
public:
    std::string tag;
    Event on_enter;
    int32_t enters = 0;

    void on_trigger_enter(GameObject& other) override;
    static void describe(ClassBuilder<TriggerRelay>& c);
};

}  // namespace rb
