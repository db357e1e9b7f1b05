/*
 * Turns a field value into text by visiting its variant with one overload per alternative. Lists
 * call back into to_string() for their elements. Object and component ids are resolved at the time
 * of the call, so one that resolves to nothing reads as none.
 */
#include "engine/core/Value.h"

#include <cstdio>

#include "engine/core/Object.h"

namespace rb {

namespace {
std::string num(float f) {
    char buf[32];
    // Six significant digits at most, without trailing zeros: 2.0 gives 2 and 0.5 gives 0.5.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
}  // namespace

std::string to_string(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return num(f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Vec3& p) const {
            return "[" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + "]";
        }
        std::string operator()(const Color& c) const {
            return "[" + num(c.r) + ", " + num(c.g) + ", " + num(c.b) + ", " + num(c.a) + "]";
        }
        std::string operator()(const ObjectValue& o) const {
            GameObject* g = resolve_object(o.id);
            return g ? g->path() : "none";
        }
        std::string operator()(const ComponentValue& c) const {
            Component* p = resolve_component(c.id);
            return p ? p->game_object().path() + "#" + p->class_name() : "none";
        }
        std::string operator()(const ValueList& l) const {
            std::string s = "[";
            // The separator goes before each element but the first: 1 and 2 give [1, 2], an empty
            // list gives [].
            for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + to_string(l[i]);
            return s + "]";
        }
    };
    return std::visit(V{}, v.v);
}

}  // namespace rb
