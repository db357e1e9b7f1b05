#include "game/scenery/Proxies.h"

namespace game {

void Proxies::awake() {
    // One mesh record stands for both the renderer and the mesh it draws: hide it, then drop it.
    rb::GameObject& o = game_object();
    if (o.mesh) o.mesh->visible = false;
    o.mesh.reset();
    o.note_change();
    // Components cannot be removed from an object; switched off, this one never runs again.
    set_enabled(false);
}

void Proxies::describe(rb::ClassBuilder<Proxies>&) {}

}  // namespace game
