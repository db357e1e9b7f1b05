/*
 * Keeps the process-wide table of reflected classes and answers lookups in it. ClassRegistry::add
 * fills a ClassInfo through the class's describe(), then insert files it under both name and type.
 * Entries are never removed, so the pointers handed out stay valid until the process ends.
 */
#include "engine/core/Reflect.h"

#include <map>

namespace rb {

const char* kind_name(FieldKind k) {
    switch (k) {
        case FieldKind::boolean: return "bool";
        case FieldKind::integer: return "integer";
        case FieldKind::real: return "number";
        case FieldKind::text: return "text";
        case FieldKind::vec3: return "vector";
        case FieldKind::color: return "colour";
        case FieldKind::enumeration: return "enumeration";
        case FieldKind::object: return "object reference";
        case FieldKind::component: return "component reference";
        case FieldKind::transform: return "transform reference";
        case FieldKind::list: return "list";
        case FieldKind::event: return "event";
    }
    // Reached only when the value matches no enumerator, such as one cast from a stray integer.
    return "?";
}

const char* arg_kind_name(ArgKind k) {
    switch (k) {
        case ArgKind::none: return "no argument";
        case ArgKind::integer: return "an integer";
        case ArgKind::real: return "a number";
        case ArgKind::boolean: return "a bool";
        case ArgKind::text: return "a text";
    }
    return "?";
}

// A linear scan in registration order: with duplicate names the first wins. The pointer refers
// into the vector, so adding fields may invalidate it.
const FieldInfo* ClassInfo::find_field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* ClassInfo::find_op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

namespace {
struct Registry {
    // Owns the infos. std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> by_name;
    std::unordered_map<std::type_index, const ClassInfo*> by_type;
};
Registry& registry() {
    static auto* r = new Registry;  // never destroyed: scenes ending at exit still look classes up
    return *r;
}
}  // namespace

// The first registration of a name wins: a repeat returns the stored info and its own is
// destroyed.
const ClassInfo& ClassRegistry::insert(std::unique_ptr<ClassInfo> info) {
    Registry& r = registry();
    auto it = r.by_name.find(info->name);
    if (it != r.by_name.end()) return *it->second;  // registering twice is harmless
    // Taken before the move empties info; the ClassInfo itself stays put on the heap, so by_type
    // can hold this plain pointer.
    const ClassInfo* p = info.get();
    r.by_type[p->type] = p;
    r.by_name.emplace(p->name, std::move(info));
    return *p;
}

const ClassInfo* ClassRegistry::find(std::string_view name) {
    auto& m = registry().by_name;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

// Matches the exact type only: a class derived from a registered one yields null unless added
// itself.
const ClassInfo* ClassRegistry::find(std::type_index type) {
    auto& m = registry().by_type;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::all() {
    std::vector<const ClassInfo*> out;
    // The map is ordered, so the result comes sorted by name.
    for (auto& [n, i] : registry().by_name) out.push_back(i.get());
    return out;
}

}  // namespace rb
