/*
 * Shows and hides the quit question and ends the program on Yes, with a click sound for each
 * button but none when the menu closing hides the panel.
 */
#include "game/level/QuitConfirm.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "kits/sound/Sound.h"

namespace game {

void QuitConfirm::on_disable() {
    // Unlike the button handlers, this also runs when the menu is switched off, so it allows for
    // an empty panel reference.
    if (panel) panel->set_active(false);
}

void QuitConfirm::Ask() {
    rb::Sound::play("Button1");
    panel->set_active(true);
}

void QuitConfirm::No() {
    rb::Sound::play("Button1");
    panel->set_active(false);
}

void QuitConfirm::Yes() {
    rb::Sound::play("Button1");
    rb::log_info("quitting from the level");
    rb::Platform::quit();
}

void QuitConfirm::describe(rb::ClassBuilder<QuitConfirm>& c) {
    c.field("panel", &QuitConfirm::panel);
    c.op("Ask", &QuitConfirm::Ask).op("No", &QuitConfirm::No).op("Yes", &QuitConfirm::Yes);
}

}  // namespace game
