/*
 * Delivers a raised event to its wired targets and then to its run-time listeners. Each target is
 * looked up afresh by object and class name, and its operation is found by name through the
 * class's reflection data. A failed look-up is reported and the loop moves on to the next target.
 */
#include "engine/core/Event.h"

#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace rb {

// Checks only whether an argument is present, in both directions; its kind is left to the
// operation's own invoke.
void invoke_operation(Component& c, std::string_view op, const Value& arg) {
    const ClassInfo& info = c.class_info();
    const OpInfo* o = info.find_op(op);
    if (!o) throw ContentError(info.name + " has no operation " + std::string(op));
    if (o->arg == ArgKind::none && !arg.empty())
        throw ContentError(info.name + "." + std::string(op) + " takes no argument");
    if (o->arg != ArgKind::none && arg.empty())
        throw ContentError(info.name + "." + std::string(op) + " needs " + arg_kind_name(o->arg));
    o->invoke(c, arg);
}

void Event::raise() const {
    // Copy first: a handler may rewire this very event.
    std::vector<EventTarget> targets = targets_;
    for (const EventTarget& t : targets) {
        GameObject* obj = t.object.get();
        if (!obj) {
            Scene::report_error(nullptr, "event",
                                ContentError("event target " + t.path + " is gone"));
            continue;
        }
        Component* c = obj->get_component(t.class_name);
        if (!c) {
            Scene::report_error(nullptr, "event",
                                ContentError(obj->path() + " has no " + t.class_name));
            continue;
        }
        Scene::guarded(c, t.op.c_str(), [&] { invoke_operation(*c, t.op, t.arg); });
    }
    // Copied after the targets have run, so a listener that a target adds is called in this same
    // raise, while one added by a listener waits for the next.
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners) {
        try {
            fn();
        } catch (const std::exception& e) {
            Scene::report_error(nullptr, "listener", e);
        }
    }
}

Event::ListenerId Event::add_listener(std::function<void()> fn) {
    // Ids count up and are not reused, so an old id cannot remove a newer listener.
    ListenerId id = next_id_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Event::remove_listener(ListenerId id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

}  // namespace rb
