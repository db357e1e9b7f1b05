/*
 * Turns the YAML nodes of a component's description into values and sets them on the component
 * already built for it. wire_component sends event fields to wire_event and the rest through
 * convert, which calls itself for list elements and hands references to resolve_reference. Both
 * routes find objects through resolve_path, so the objects they name must exist before wiring
 * starts. Problems are appended to the caller's error list and work goes on with the next field or
 * target, so one pass can report several.
 */
#include "engine/scene/SceneWire.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/scene/ContentYaml.h"
#include "engine/scene/FieldKinds.h"

namespace rb {

void Wirer::error(const Loc& l, std::string msg) {
    errors_.push_back({l.file ? *l.file : "", l.line, l.col, std::move(msg)});
}

void Wirer::wire_component(const ObjectDesc& od, const ComponentDesc& cd) {
    // The index comes from pointer arithmetic, so cd must be an element of od.components itself,
    // not a copy, and the made object's components must stand in the same order as their
    // descriptions.
    size_t index = static_cast<size_t>(&cd - od.components.data());
    Component& comp = *od.made->components()[index];
    for (auto& fd : cd.fields) {
        if (fd.info->kind == FieldKind::event) {
            wire_event(*fd.info->event(comp), fd.node, od, fd.loc);
            continue;
        }
        auto v = convert(fd.info->kind, *fd.info, fd.node, od, fd.loc);
        // Only a value of the wrong form ends here, and the field then keeps what it had. A
        // reference that resolves to nothing comes back as an empty Value instead, so it is still
        // set and gets no second message.
        if (!v) {
            error(fd.loc, fd.info->name + ": expected " + kind_name(fd.info->kind));
            continue;
        }
        try {
            fd.info->set(comp, *v);
        } catch (const ContentError& e) {
            error(fd.loc, fd.info->name + ": " + e.what());
        }
    }
}

// "." is the prefab's root, "./A/B" an object below it.
GameObject* Wirer::resolve_relative(const std::string& path, const ObjectDesc& at) {
    GameObject* o = at.base->made;
    // The caller has checked that the path is "." or starts with "./", so dropping two characters
    // is in range: "./A/B" becomes "A/B".
    std::string rest = path == "." ? "" : path.substr(2);
    size_t pos = 0;
    while (o && pos < rest.size()) {
        size_t end = rest.find('/', pos);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(pos, end - pos);
        GameObject* next = nullptr;
        // Among children of the same name the first one wins.
        for (GameObject* c : o->children())
            if (c->name() == part) {
                next = c;
                break;
            }
        o = next;
        // Steps over the slash. For "A/B" pos goes 0, 2, 4, and 4 is past the end, which stops the
        // walk.
        pos = end + 1;
    }
    return o;
}

GameObject* Wirer::resolve_path(const std::string& path, const ObjectDesc& at, const Loc& loc) {
    GameObject* o = nullptr;
    if (path == "." || path.rfind("./", 0) == 0) {
        if (!at.base) {
            error(loc, "\"" + path + "\": a path starting with . only works inside a prefab");
            return nullptr;
        }
        o = resolve_relative(path, at);
    } else if (!path.empty() && path[0] == '/') {
        o = scene_.find_path(path);
    } else {
        error(loc, "\"" + path + "\": a reference is a path starting with / (or . inside a prefab)");
        return nullptr;
    }
    // A path below a left-out level file still gives null, but without an error, since its target
    // is absent on purpose.
    if (!o && !in_left_out(path)) error(loc, "reference \"" + path + "\" resolves to nothing");
    return o;
}

// Whether an absolute path names something below a level file the build left out.
bool Wirer::in_left_out(const std::string& path) const {
    if (!left_out_) return false;
    for (const GameObject* l : *left_out_) {
        const std::string root = l->path();
        // The slash test keeps the match to whole names: with root "/Town", "/Town/Gate" is below
        // it but "/Townhall" is not. The root itself does not count either.
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') return true;
    }
    return false;
}

bool Wirer::is_left_out(const GameObject* o) const {
    return left_out_ && std::find(left_out_->begin(), left_out_->end(), o) != left_out_->end();
}

// "/Path" names an object, "/Path#Class" the component of that class on it.
Value Wirer::resolve_reference(const std::string& ref, const ObjectDesc& at, const Loc& loc) {
    std::string path = ref, cls;
    if (size_t h = ref.find('#'); h != std::string::npos) {
        cls = ref.substr(h + 1);
        path = ref.substr(0, h);
    }
    GameObject* o = resolve_path(path, at, loc);
    if (!o) return Value();
    if (cls.empty()) return Value(ObjectValue{o->id()});
    Component* c = o->get_component(cls);
    if (!c && is_left_out(o)) return Value();
    if (!c) {
        error(loc, o->path() + " has no " + cls);
        return Value();
    }
    return Value(ComponentValue{c->id()});
}

std::optional<Value> Wirer::convert(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const ObjectDesc& at,
                                    const Loc& loc) {
    const FieldKindRule& rule = field_kind_rule(kind);
    Value v;
    // read returns a message, empty on success, and fills v; the message is dropped here because
    // wire_component words its own.
    if (!rule.read(n, f, v).empty()) return std::nullopt;
    switch (rule.shape) {
        case FieldShape::plain: return v;
        case FieldShape::reference:
            if (v.is<std::monostate>()) return v;
            return resolve_reference(v.as<std::string>(), at, loc);
        case FieldShape::list: {
            ValueList out;
            if (n.IsNull()) return Value(std::move(out));
            for (auto e : n) {
                // Elements are converted with the field's element kind. One bad element rejects
                // the whole list, so a list is never set with gaps.
                auto element = convert(f.element, f, e, at, loc_of(*loc.file, e));
                if (!element) return std::nullopt;
                out.push_back(std::move(*element));
            }
            return Value(std::move(out));
        }
        case FieldShape::event: return std::nullopt;
    }
    return std::nullopt;
}

// The argument written in the target, read as the operation takes it; null when it does not fit.
std::optional<Value> Wirer::event_arg(const OpInfo& op, const EventSpec& wire) {
    // An empty Value means there is no argument to pass, which differs from nullopt, the sign of a
    // misfit that wire_event reports.
    if (op.arg == ArgKind::none || wire.arg.empty()) return Value();
    const YAML::Node& an = wire.arg_node;
    switch (op.arg) {
        case ArgKind::integer: {
            int i = 0;
            if (!yaml::scalar_int(an, i)) return std::nullopt;
            return Value(static_cast<int32_t>(i));
        }
        case ArgKind::real: {
            float x = 0;
            if (!yaml::scalar_float(an, x)) return std::nullopt;
            return Value(x);
        }
        case ArgKind::boolean: {
            bool b = false;
            if (!yaml::scalar_bool(an, b)) return std::nullopt;
            return Value(b);
        }
        case ArgKind::text: return Value(wire.arg);
        case ArgKind::none: break;
    }
    return Value();
}

void Wirer::wire_event(Event& ev, const YAML::Node& n, const ObjectDesc& at, const Loc& loc) {
    // A null node leaves the event's present targets alone, while an empty sequence goes on to set
    // an empty list.
    if (n.IsNull()) return;
    std::vector<EventTarget> targets;
    for (auto e : n) {
        Loc el = loc_of(*loc.file, e);
        EventSpec wire;
        if (!parse_target(e, wire).empty()) continue;  // reported by the parse
        GameObject* o = resolve_path(wire.path, at, el);
        if (!o) continue;
        const ClassInfo* cls = ClassRegistry::find(wire.cls);
        if (!cls) continue;
        if (!o->get_component(wire.cls)) {
            if (is_left_out(o)) continue;
            error(el, o->path() + " has no " + wire.cls + " to call " + wire.op + " on");
            continue;
        }
        const OpInfo* op = cls->find_op(wire.op);
        if (!op) continue;
        auto arg = event_arg(*op, wire);
        if (!arg) {
            error(el, wire.cls + "." + wire.op + " takes " + arg_kind_name(op->arg));
            continue;
        }
        targets.push_back({ObjectRef(o), wire.path, wire.cls, wire.op, std::move(*arg)});
    }
    // Targets are gathered first and handed over in one call, in written order, without those
    // skipped above.
    ev.set_targets(std::move(targets));
}

}  // namespace rb
