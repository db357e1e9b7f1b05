/*
 * Walks the active screen layout trees depth first and stops at the first usable button outside
 * the given play layers.
 */
#include "game/player/PointerRule.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace game {

namespace {

bool has_button(const rb::GameObject& o, std::initializer_list<const rb::GameObject*> skip) {
    // A skipped object takes its whole subtree with it; a null entry in the list matches nothing.
    if (std::find(skip.begin(), skip.end(), &o) != skip.end()) return false;
    if (const auto* b = o.get_component<rb::Button>(); b && b->enabled() && b->interactable) return true;
    // Testing active_self is enough, since the walk only gets here through active parents.
    for (const rb::GameObject* c : o.children())
        if (c->active_self() && has_button(*c, skip)) return true;
    return false;
}

}  // namespace

bool panel_with_buttons_up(const rb::Scene& scene, std::initializer_list<const rb::GameObject*> play_layers) {
    // Only the screen's layout trees: the world's objects carry no rect and no buttons.
    for (const rb::GameObject* root : scene.roots())
        if (root->rect && root->active_self() && has_button(*root, play_layers)) return true;
    return false;
}

}  // namespace game
