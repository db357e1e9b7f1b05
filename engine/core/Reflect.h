// Reflection, kept small. Each component class lists its scene-settable fields and its
// callable operations in one static describe() next to the class:
//
//   static void describe(ClassBuilder<Main_Menu>& c) {
//       c.field("weapon_panal", &Main_Menu::weapon_panal);
//       c.op("play", &Main_Menu::play);
//       c.op("playLevel", &Main_Menu::playLevel);      // one int argument
//       c.op("ShowLater", &Main_Menu::ShowLater);      // a Sequence: started by name
//   }
//
// State the game keeps while it runs (a death, a count) is listed with c.runtime_field(...):
// scenarios read it, a scene file may not set it. The registry maps class names to factories: ClassRegistry::add<Main_Menu>("Main_Menu").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/core/Value.h"

namespace rb {

enum class FieldKind { boolean, integer, real, text, vec3, color, enumeration, object, component, transform, list, event };
enum class ArgKind { none, integer, real, boolean, text };

const char* kind_name(FieldKind k);
const char* arg_kind_name(ArgKind k);

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::integer;
    FieldKind element = FieldKind::integer;         // for lists
    std::vector<std::pair<std::string, int>> enum_names;  // for enumerations
    std::string component_class;                    // for component references, if known
    bool runtime_only = false;                      // state the game keeps: readable, not set by scenes
    std::function<Value(const Component&)> get;     // not for events
    std::function<void(Component&, const Value&)> set;  // throws ContentError on a wrong value
    std::function<Event*(Component&)> event;        // events only
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::none;
    bool sequence = false;
    std::function<void(Component&, const Value&)> invoke;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    // Copies one component's state, public and private, onto another of the class (none of
    // the Component base: see Component's copy). Empty for a class that cannot be copied. A
    // class whose copy the compiler cannot see fail (a list of unique_ptr) deletes its copy
    // assignment, as LevelHandler does.
    std::function<void(Component& to, const Component& from)> copy_state;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* find_field(std::string_view n) const;
    const OpInfo* find_op(std::string_view n) const;
};

namespace detail {

template <class F>
struct FieldTraits;

template <> struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::boolean;
    static Value to(const bool& x) { return x; }
    static bool from(const Value& v) {
        if (v.is<bool>()) return v.as<bool>();
        throw ContentError("expected a bool");
    }
};
template <> struct FieldTraits<int32_t> {
    static constexpr FieldKind kind = FieldKind::integer;
    static Value to(const int32_t& x) { return x; }
    static int32_t from(const Value& v) {
        if (v.is<int32_t>()) return v.as<int32_t>();
        throw ContentError("expected an integer");
    }
};
template <> struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::real;
    static Value to(const float& x) { return x; }
    static float from(const Value& v) {
        if (v.is<float>()) return v.as<float>();
        if (v.is<int32_t>()) return static_cast<float>(v.as<int32_t>());
        throw ContentError("expected a number");
    }
};
template <> struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::text;
    static Value to(const std::string& x) { return x; }
    static std::string from(const Value& v) {
        if (v.is<std::string>()) return v.as<std::string>();
        throw ContentError("expected a text");
    }
};
template <> struct FieldTraits<Vec3> {
    static constexpr FieldKind kind = FieldKind::vec3;
    static Value to(const Vec3& x) { return x; }
    static Vec3 from(const Value& v) {
        if (v.is<Vec3>()) return v.as<Vec3>();
        throw ContentError("expected a vector [x, y, z]");
    }
};
template <> struct FieldTraits<Color> {
    static constexpr FieldKind kind = FieldKind::color;
    static Value to(const Color& x) { return x; }
    static Color from(const Value& v) {
        if (v.is<Color>()) return v.as<Color>();
        throw ContentError("expected a colour [r, g, b, a]");
    }
};
template <> struct FieldTraits<ObjectRef> {
    static constexpr FieldKind kind = FieldKind::object;
    static Value to(const ObjectRef& x) { return ObjectValue{x.id()}; }
    static ObjectRef from(const Value& v) {
        if (v.is<std::monostate>()) return {};
        if (v.is<ObjectValue>()) return ObjectRef(resolve_object(v.as<ObjectValue>().id));
        if (v.is<ComponentValue>()) {
            Component* c = resolve_component(v.as<ComponentValue>().id);
            return c ? ObjectRef(&c->game_object()) : ObjectRef();
        }
        throw ContentError("expected an object reference");
    }
};
template <> struct FieldTraits<TransformRef> {
    static constexpr FieldKind kind = FieldKind::transform;
    static Value to(const TransformRef& x) { return ObjectValue{x.object_ref().id()}; }
    static TransformRef from(const Value& v) { return TransformRef(FieldTraits<ObjectRef>::from(v)); }
};
template <class T> struct FieldTraits<CompRef<T>> {
    static constexpr FieldKind kind = FieldKind::component;
    static Value to(const CompRef<T>& x) { return ComponentValue{x.id()}; }
    static CompRef<T> from(const Value& v) {
        if (v.is<std::monostate>()) return {};
        if (v.is<ComponentValue>()) {
            Component* c = resolve_component(v.as<ComponentValue>().id);
            if (!c) return {};
            if (auto* t = dynamic_cast<T*>(c)) return CompRef<T>(t);
            throw ContentError("the referenced component has the wrong class");
        }
        if (v.is<ObjectValue>()) {
            GameObject* o = resolve_object(v.as<ObjectValue>().id);
            if (!o) return {};
            if (T* t = o->get_component<T>()) return CompRef<T>(t);
            throw ContentError(o->path() + " has no component of the referenced class");
        }
        throw ContentError("expected a component reference");
    }
};
template <class E> requires std::is_enum_v<E> struct FieldTraits<E> {
    static constexpr FieldKind kind = FieldKind::enumeration;
    static Value to(const E& x) { return static_cast<int32_t>(x); }
    static E from(const Value& v) { return static_cast<E>(FieldTraits<int32_t>::from(v)); }
};
template <class X> struct FieldTraits<std::vector<X>> {
    static constexpr FieldKind kind = FieldKind::list;
    static constexpr FieldKind element = FieldTraits<X>::kind;
    static Value to(const std::vector<X>& xs) {
        ValueList out;
        out.reserve(xs.size());
        for (const X& x : xs) out.push_back(FieldTraits<X>::to(x));
        return out;
    }
    static std::vector<X> from(const Value& v) {
        if (v.is<std::monostate>()) return {};
        if (!v.is<ValueList>()) throw ContentError("expected a list");
        std::vector<X> out;
        for (const Value& e : v.as<ValueList>()) out.push_back(FieldTraits<X>::from(e));
        return out;
    }
};

template <class A> struct ArgTraits;
template <> struct ArgTraits<int32_t> {
    static constexpr ArgKind kind = ArgKind::integer;
    static int32_t from(const Value& v) { return FieldTraits<int32_t>::from(v); }
};
template <> struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::real;
    static float from(const Value& v) { return FieldTraits<float>::from(v); }
};
template <> struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::boolean;
    static bool from(const Value& v) { return FieldTraits<bool>::from(v); }
};
template <> struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::text;
    static std::string from(const Value& v) { return FieldTraits<std::string>::from(v); }
};

std::string component_class_name(std::type_index t);

}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class F, class C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& field(std::string name, F C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (std::is_same_v<F, Event>) {
            f.kind = FieldKind::event;
            f.event = [member](Component& c) { return &(static_cast<T&>(c).*member); };
        } else {
            using Tr = detail::FieldTraits<F>;
            f.kind = Tr::kind;
            if constexpr (Tr::kind == FieldKind::list) f.element = Tr::element;
            f.get = [member](const Component& c) { return Tr::to(static_cast<const T&>(c).*member); };
            f.set = [member](Component& c, const Value& v) { static_cast<T&>(c).*member = Tr::from(v); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field that holds what happens while the game runs (a death, a count, a cursor):
    // scenarios and tools read it like any field, but a scene file that sets it is refused.
    template <class F, class C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& runtime_field(std::string name, F C::*member) {
        field(std::move(name), member);
        info_.fields.back().runtime_only = true;
        return *this;
    }

    // An enumeration set by name in scene files.
    template <class E, class C>
        requires(std::is_enum_v<E> && std::is_base_of_v<C, T>)
    ClassBuilder& enum_field(std::string name, E C::*member,
                             std::initializer_list<std::pair<const char*, E>> names) {
        field(std::move(name), member);
        for (auto& [n, e] : names) info_.fields.back().enum_names.emplace_back(n, static_cast<int>(e));
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)()) {
        info_.ops.push_back({std::move(name), ArgKind::none, false,
                             [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class C, class A>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)(A)) {
        using Raw = std::remove_cvref_t<A>;
        info_.ops.push_back({std::move(name), detail::ArgTraits<Raw>::kind, false,
                             [fn](Component& c, const Value& v) {
                                 (static_cast<T&>(c).*fn)(detail::ArgTraits<Raw>::from(v));
                             }});
        return *this;
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, Sequence (C::*fn)()) {
        info_.ops.push_back({std::move(name), ArgKind::none, true, [fn](Component& c, const Value&) {
                                 c.start_sequence((static_cast<T&>(c).*fn)());
                             }});
        return *this;
    }

    // An operation made from a function: for a family of operations that differ only in
    // the data they work on, registered in a loop under each of their names.
    ClassBuilder& op_fn(std::string name, std::function<void(T&)> fn) {
        info_.ops.push_back({std::move(name), ArgKind::none, false,
                             [fn = std::move(fn)](Component& c, const Value&) { fn(static_cast<T&>(c)); }});
        return *this;
    }

private:
    ClassInfo& info_;
};

class ClassRegistry {
public:
    template <class T>
    static const ClassInfo& add(std::string name) {
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->make = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        if constexpr (std::is_copy_assignable_v<T>)
            info->copy_state = [](Component& to, const Component& from) {
                static_cast<T&>(to) = static_cast<const T&>(from);
            };
        ClassBuilder<T> b(*info);
        T::describe(b);
        return insert(std::move(info));
    }
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* find(std::type_index type);
    static std::vector<const ClassInfo*> all();

private:
    static const ClassInfo& insert(std::unique_ptr<ClassInfo> info);
};

}  // namespace rb
