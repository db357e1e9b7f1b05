/*
 * Feeds the frame count, then the active scene's objects, then the store into one running hash.
 * The order of feeding counts, so moving a field breaks comparison with hashes taken before.
 */
#include "app/StateHash.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Weapon.h"
#include "kits/touch/Journal.h"

namespace rb {

uint64_t state_hash(const PrefsStore* prefs) {
    Fnv h;
    h.value(Time::frame_count());
    if (Scene* sc = Engine::get().scene()) {
        h.text(sc->name());
        sc->for_each_object([&](const GameObject& o) {
            if (!o.active_in_hierarchy()) return;
            auto* cd = o.get_component<CharacterDamage>();
            auto* pl = o.get_component<FpsPlayer>();
            auto* w = o.get_component<Weapon>();
            // A weapon without a body component still adds its name and rounds, but not its
            // position.
            bool body = cd || pl || o.get_component<Rigidbody>() || o.get_component<NpcAI>();
            if (!body && !w) return;
            h.text(o.name());
            if (body) {
                Vec3 p = o.transform().position();
                h.value(p.x);
                h.value(p.y);
                h.value(p.z);
            }
            if (cd) h.value(cd->hit_points);
            if (pl) h.value(pl->hit_points);
            if (w) {
                h.value(w->magazine);
                h.value(w->carried);
            }
        });
    }
    // A null store is skipped, so compare only runs that both passed one or both did not.
    if (prefs)
        for (auto& e : prefs->entries()) {
            h.text(e.key);
            h.value(e.text);
            h.value(e.ival);
            h.text(e.sval);
        }
    return h.h;
}

std::string state_hash_line(const PrefsStore* prefs, const std::string& when) {
    Scene* sc = Engine::get().scene();
    // Frame 120 of Main_Menu with an empty `when` gives "hash frame 120 Main_Menu: HEX"; without a
    // scene the name is "-".
    return "hash frame " + std::to_string(Time::frame_count()) + " " + (sc ? sc->name() : std::string("-")) +
           (when.empty() ? "" : " " + when) + ": " + hex64(state_hash(prefs));
}

}  // namespace rb
