// The cursor: locked and hidden for mouse look while the player plays, free everywhere else.
#include "engine/core/Engine.h"
#include "game/level/UI_Custom.h"
#include "game/player/InputControl.h"
#include "game/player/PointerRule.h"
#include "kits/touch/TouchInput.h"

namespace game {

bool InputControl::playing() const {
    const rb::FpsPlayer* player = PlayerComponent.get();
    if (!player || player->dead || player->restarting) return false;
    if (rb::Time::time_scale() <= 0 || MainMenusStatics::GameIsPaused) return false;
    const UI_Custom* hud = UI_Custom::_instance.get();
    const rb::GameObject* layer = hud ? hud->GP_Buttons.get() : nullptr;
    if (!layer || !layer->active_in_hierarchy()) return false;
    // A supply box's panel is clicked with the pointer while the play layer stays up.
    for (int k = 0; k < k_panel_count; ++k)
        if (const rb::GameObject* o = panel(k).get(); o && o->active_in_hierarchy()) return false;
    // Any other panel with buttons (a dialog over the play layer, an offer) takes the pointer.
    return !panel_with_buttons_up(scene(), {layer, hud->UIconvas.get()});
}

void InputControl::set_cursor_captured(bool captured) {
    rb::TouchInput::set_cursor_locked(captured);
    rb::TouchInput::set_cursor_visible(!captured);
}

// Whatever comes after the level (the menu, a loading screen) starts with a free cursor.
void InputControl::on_disable() {
    rb::PlayerInput::on_disable();
    set_cursor_captured(false);
}

void InputControl::on_destroy() { set_cursor_captured(false); }

}  // namespace game
