#include "game/scenery/PressAnyKeyToContinue.h"

#include "kits/loading/SceneLoading.h"
#include "kits/touch/TouchInput.h"

namespace game {

void PressAnyKeyToContinue::start() {
    text = get_component<rb::Text>();
    text->set_enabled(false);
    // The facility keeps the subscriber until its next load; the handle makes a call after
    // this component has gone do nothing.
    rb::CompRef<PressAnyKeyToContinue> self(this);
    rb::SceneLoading::on_waiting_to_activate([self] {
        if (PressAnyKeyToContinue* p = self.get()) p->ready();
    });
}

void PressAnyKeyToContinue::ready() {
    text->set_enabled(true);
    sceneIsReady = true;
}

void PressAnyKeyToContinue::update() {
    if (sceneIsReady && rb::TouchInput::any_key_down()) rb::SceneLoading::activate_scene();
}

void PressAnyKeyToContinue::describe(rb::ClassBuilder<PressAnyKeyToContinue>& c) {
    c.field("text", &PressAnyKeyToContinue::text).runtime_field("sceneIsReady", &PressAnyKeyToContinue::sceneIsReady);
}

}  // namespace game
