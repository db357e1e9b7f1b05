// Scene-wired events: an ordered list of targets (object + component class + operation
// + optional argument) set in the scene file, plus listeners added at run time. Raising an
// event calls every target in wiring order, then every listener; a target that has gone or
// lost its component is a content error for that target alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace rb {

struct OpInfo;

struct EventTarget {
    ObjectRef object;
    std::string path;        // as written in the scene, for error lines
    std::string class_name;
    std::string op;
    Value arg;
};

class Event {
public:
    using ListenerId = int;

    void raise() const;

    void add_target(EventTarget t) { targets_.push_back(std::move(t)); }
    const std::vector<EventTarget>& targets() const { return targets_; }
    void set_targets(std::vector<EventTarget> t) { targets_ = std::move(t); }

    ListenerId add_listener(std::function<void()> fn);
    void remove_listener(ListenerId id);
    void remove_all_listeners() { listeners_.clear(); }
    size_t listener_count() const { return listeners_.size(); }

private:
    std::vector<EventTarget> targets_;
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId next_id_ = 1;
};

// Calls an operation of a component by name with an optional argument. Throws ContentError
// when the class has no such operation or the argument does not fit.
void invoke_operation(Component& c, std::string_view op, const Value& arg);

}  // namespace rb
