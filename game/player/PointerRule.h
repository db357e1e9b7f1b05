// Who has the pointer: while any panel with buttons is up on the screen (a dialog, a supply
// box's items, pause, the result screens, offers, settings) the pointer is the UI's, free and
// shown, and the gun gets no clicks; only in play is it captured for the look. The play
// layers (the HUD's own buttons and its passing messages) do not count as panels.
#pragma once

#include <initializer_list>

namespace rb {
class GameObject;
class Scene;
}  // namespace rb

namespace game {

// True when an active, interactable button is on screen outside `play_layers`.
bool panel_with_buttons_up(const rb::Scene& scene, std::initializer_list<const rb::GameObject*> play_layers);

}  // namespace game
