// `touch TAG` and `enter TARGET TAG`: contacts made real. Both put colliders where they
// overlap and let physics find the contact (Physics::step_now), so the trigger enter arrives
// through the same path as in play, on both sides, at once and at any time scale.
#include "app/ScenarioHooks.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

Vec3 center_of(const Vec3& min, const Vec3& max) { return (min + max) * 0.5f; }

bool usable_collider(const GameObject& o) { return o.active_in_hierarchy() && Physics::collider_enabled(o); }

// The collider that stands for the player's body: its own, or the first one below it.
GameObject* body_collider(GameObject& o) {
    if (usable_collider(o)) return &o;
    for (GameObject* c : o.children())
        if (GameObject* found = body_collider(*c)) return found;
    return nullptr;
}

GameObject* first_trigger_tagged(Scene& s, const std::string& tag) {
    for (GameObject* o : s.find_all_with_tag(tag))
        if (o->collider && o->collider->trigger && usable_collider(*o)) return o;
    return nullptr;
}

// Moves `mover` so that the collider on `part` (mover itself or below it) is centred in
// `trigger`, and reports the contact. A part already inside first steps out, so that the
// contact begins again: the scenario asked for an enter, not for nothing to happen.
bool begin_overlap(GameObject& mover, GameObject& part, GameObject& trigger) {
    Vec3 tmin, tmax, pmin, pmax;
    if (Physics::overlapping(part, trigger)) {
        mover.transform().translate({0, 1e5f, 0}, Space::world);
        Physics::step_now();
    }
    if (!Physics::collider_bounds(trigger, tmin, tmax) || !Physics::collider_bounds(part, pmin, pmax)) return false;
    mover.transform().translate(center_of(tmin, tmax) - center_of(pmin, pmax), Space::world);
    Physics::step_now();
    return true;
}

bool touch(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 2) {
        failure = "expected touch TAG, got " + std::to_string(l.words.size() - 1) + " argument(s)";
        return true;
    }
    const std::string& tag = l.words[1];
    Scene* s = Engine::get().scene();
    if (!s) {
        failure = "expected a scene, got none";
        return true;
    }
    GameObject* player = s->find_with_tag("Player");
    if (!player) {
        failure = "expected an active object tagged Player, got none";
        return true;
    }
    GameObject* body = body_collider(*player);
    if (!body) {
        failure = "expected the player " + player->path() + " to have a collider, got none";
        return true;
    }
    GameObject* trigger = first_trigger_tagged(*s, tag);
    if (!trigger) {
        failure = "expected an active trigger tagged " + tag + ", got none";
        return true;
    }
    ObjectRef body_ref(body), trigger_ref(trigger);
    bool placed = begin_overlap(*player, *body, *trigger);
    // The handlers that just ran may have destroyed either side; the contact still happened.
    GameObject* b = body_ref.get();
    GameObject* t = trigger_ref.get();
    if (!placed || !b || !t || !Physics::overlapping(*b, *t))
        failure = "expected the player to overlap the trigger tagged " + tag + ", got no contact";
    return true;
}

bool enter(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 3) {
        failure = "expected enter TARGET TAG, got " + std::to_string(l.words.size() - 1) + " argument(s)";
        return true;
    }
    const std::string& where = l.words[1];
    const std::string& tag = l.words[2];
    std::string why;
    GameObject* target = scenario_target(where, why);
    if (!target) {
        failure = "expected a trigger at " + where + ", got " + why;
        return true;
    }
    if (!target->collider || !target->collider->trigger) {
        failure = "expected a trigger at " + where + ", got an object without one";
        return true;
    }
    if (!usable_collider(*target)) {
        failure = "expected an active trigger at " + where + ", got " +
                  (target->active_in_hierarchy() ? "a switched-off collider" : "an inactive object");
        return true;
    }
    Vec3 mn, mx;
    if (!Physics::collider_bounds(*target, mn, mx)) {
        failure = "expected the trigger at " + where + " to take part in physics, got a collider with no shape";
        return true;
    }
    // The probe is small and on the ignore-raycast layer, so that it touches the trigger and
    // little else, and no ray in play meets it; it is gone at the end of the next frame.
    Scene& s = target->scene();
    GameObject& probe = s.create_object("ScenarioProbe");
    probe.set_tag(tag);
    ColliderData c;
    c.shape = ColliderShape::sphere;
    c.radius = 0.05f;
    c.layer = k_layer_ignore_raycast;
    probe.collider = c;
    probe.transform().set_position(center_of(mn, mx));
    ObjectRef probe_ref(&probe), target_ref(target);
    Physics::step_now();
    GameObject* p = probe_ref.get();
    GameObject* t = target_ref.get();
    if (!p || !t || !Physics::overlapping(*p, *t))
        failure = "expected a collider tagged " + tag + " to overlap the trigger at " + where + ", got no contact";
    if (p) p->scene().destroy(*p);
    return true;
}

}  // namespace

void add_physics_hooks(ScenarioHost& host) {
    host.command_names.push_back("touch");
    host.command_names.push_back("enter");
    host.commands.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[0] == "touch") return touch(l, failure);
        if (l.words[0] == "enter") return enter(l, failure);
        return false;
    });
}

}  // namespace rb
