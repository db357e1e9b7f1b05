#include "engine/scene/SceneFile.h"

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Animator.h"
#include "engine/scene/Builtins.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Widgets.h"

namespace rb {

std::string LoadError::str() const {
    std::string s = file;
    if (line > 0) {
        s.append(":").append(std::to_string(line));
        s.append(":").append(std::to_string(column));
    }
    s.append(": ").append(message);
    return s;
}

namespace {

constexpr int k_format_version = 1;
constexpr int k_max_depth = 64;             // object tree nesting, prefabs included
constexpr int k_max_flow_depth = 128;       // [ { nesting in the raw text
constexpr size_t k_max_nodes = 2'000'000;   // guards against alias bombs

struct Loc {
    const std::string* file = nullptr;
    int line = 0, col = 0;
};

// A map key as text; keys that are themselves lists or maps read as "?" and are reported
// as unknown by whoever reads them.
std::string key_of(const YAML::Node& k) { return k.IsScalar() ? k.Scalar() : std::string("?"); }

Loc loc_of(const std::string& file, const YAML::Node& n) {
    YAML::Mark m = n.Mark();
    return {&file, m.line + 1, m.column + 1};
}

struct FieldDesc {
    const FieldInfo* info;
    YAML::Node node;
    Loc loc;
};

struct ComponentDesc {
    const ClassInfo* cls = nullptr;
    bool enabled = true;
    std::vector<FieldDesc> fields;
    Loc loc;
};

struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position, rotation, scale{1, 1, 1};
    std::optional<MeshData> mesh;
    std::optional<ColliderData> collider;
    std::optional<RectData> rect;
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
    bool prefab_root = false;
    Loc loc;
    // Filled by the build:
    const ObjectDesc* base = nullptr;  // the prefab root that "." refers to, or null
    const ObjectDesc* parent = nullptr;
    GameObject* made = nullptr;
};

}  // namespace

struct SceneDesc {
    std::string name;
    std::deque<std::string> files;  // stable storage for Loc::file: a deque never moves its elements
    std::vector<ObjectDesc> roots;
    RenderSettings render;
    std::vector<ObjectDesc*> order;  // pre-order, for the build
    std::vector<std::pair<ObjectDesc*, ComponentDesc*>> wiring;
};

namespace {

class Parser {
public:
    Parser(const ContentRoot& root, SceneDesc& desc, std::vector<LoadError>& errors)
        : root_(root), desc_(desc), errors_(errors) {}

    void error(const Loc& l, std::string msg) {
        errors_.push_back({l.file ? *l.file : std::string(), l.line, l.col, std::move(msg)});
    }
    void error_at(const std::string& file, const YAML::Node& n, std::string msg) { error(loc_of(file, n), std::move(msg)); }

    const std::string& intern(std::string f) {
        // Loc keeps a pointer: the list never shrinks.
        desc_.files.push_back(std::move(f));
        return desc_.files.back();
    }

    std::optional<YAML::Node> parse_text(const std::string& text, const std::string& file) {
        int depth = 0, max_depth = 0;
        bool in_quote = false;
        char q = 0;
        for (char ch : text) {
            if (in_quote) {
                if (ch == q) in_quote = false;
                continue;
            }
            if (ch == '"' || ch == '\'') {
                in_quote = true;
                q = ch;
            } else if (ch == '[' || ch == '{') {
                max_depth = std::max(max_depth, ++depth);
            } else if (ch == ']' || ch == '}') {
                --depth;
            } else if (ch == '#') {
                // Comments can hold brackets too; the count is only a guard, so an
                // over-count inside a comment merely errs on the safe side.
            }
        }
        if (max_depth > k_max_flow_depth) {
            errors_.push_back({file, 1, 1, "nesting deeper than " + std::to_string(k_max_flow_depth) + " levels"});
            return std::nullopt;
        }
        try {
            return YAML::Load(text);
        } catch (const YAML::Exception& e) {
            errors_.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
            return std::nullopt;
        }
    }

    std::optional<YAML::Node> load_file(const std::filesystem::path& path, const std::string& file) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            errors_.push_back({file, 0, 0, "cannot read the file"});
            return std::nullopt;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        return parse_text(ss.str(), file);
    }

    bool check_format(const YAML::Node& doc, const std::string& file) {
        if (!doc.IsMap()) {
            errors_.push_back({file, 1, 1, "expected a map with format: and objects:"});
            return false;
        }
        YAML::Node f = doc["format"];
        if (!f) {
            errors_.push_back({file, 1, 1, "missing format: " + std::to_string(k_format_version)});
            return false;
        }
        int v = 0;
        if (!scalar_int(f, v) || v != k_format_version) {
            error_at(file, f, "unsupported format (this build reads format " + std::to_string(k_format_version) + ")");
            return false;
        }
        return true;
    }

    void parse_scene(const YAML::Node& doc, const std::string& file) {
        if (!check_format(doc, file)) return;
        for (auto kv : doc) {
            std::string key = key_of(kv.first);
            if (key == "format" || key == "objects") continue;
            if (key == "scene") continue;
            if (key == "render") {
                parse_render(kv.second, file);
                continue;
            }
            error_at(file, kv.first, "unknown key \"" + key + "\" (expected format, scene, render, objects)");
        }
        YAML::Node objs = doc["objects"];
        if (!objs) return;
        if (!objs.IsSequence()) {
            error_at(file, objs, "objects: expected a list");
            return;
        }
        for (auto o : objs) {
            ObjectDesc d;
            if (parse_object(o, file, d, 1)) desc_.roots.push_back(std::move(d));
        }
    }

    void parse_render(const YAML::Node& n, const std::string& file) {
        if (!n.IsMap()) {
            error_at(file, n, "render: expected a map");
            return;
        }
        RenderSettings& r = desc_.render;
        for (auto kv : n) {
            std::string k = key_of(kv.first);
            Color* c = k == "sky_top" ? &r.sky_top : k == "sky_bottom" ? &r.sky_bottom : k == "ambient" ? &r.ambient : k == "fog_color" ? &r.fog_color : nullptr;
            if (c) {
                if (!parse_color(kv.second, *c)) error_at(file, kv.second, k + ": expected a colour [r, g, b] or [r, g, b, a]");
            } else if (k == "fog") {
                if (!scalar_bool(kv.second, r.fog)) error_at(file, kv.second, "fog: expected true or false");
            } else if (k == "fog_start" || k == "fog_end") {
                float& f = k == "fog_start" ? r.fog_start : r.fog_end;
                if (!scalar_float(kv.second, f)) error_at(file, kv.second, k + ": expected a number");
            } else {
                error_at(file, kv.first, "unknown render setting \"" + k + "\"");
            }
        }
    }

    bool parse_object(const YAML::Node& n, const std::string& file, ObjectDesc& d, int depth) {
        if (++nodes_ > k_max_nodes) {
            error_at(file, n, "too many objects");
            return false;
        }
        if (depth > k_max_depth) {
            error_at(file, n, "objects nested deeper than " + std::to_string(k_max_depth) + " levels");
            return false;
        }
        if (!n.IsMap()) {
            error_at(file, n, "expected an object (a map with name:)");
            return false;
        }
        d.loc = loc_of(file, n);
        if (n["prefab"] && n["include"]) {
            error_at(file, n["include"], "an object is either a prefab: or an include:, not both");
            return false;
        }
        if (YAML::Node p = n["prefab"]) {
            std::string prefab;
            if (!scalar_text(p, prefab) || prefab.empty()) {
                error_at(file, p, "prefab: expected a prefab name");
                return false;
            }
            if (!load_prefab(prefab, file, p, d, depth)) return false;
        } else if (YAML::Node p = n["include"]) {
            std::string level;
            if (!scalar_text(p, level) || !plain_file_name(level)) {
                error_at(file, p, "include: expected the name of a file in levels/ (letters, digits, _ and -)");
                return false;
            }
            if (!load_prefab(level, file, p, d, depth, true)) return false;
        } else if (!n["name"]) {
            error_at(file, n, "object without a name");
            return false;
        }
        for (auto kv : n) {
            std::string key = key_of(kv.first);
            const YAML::Node& v = kv.second;
            if (key == "prefab" || key == "include") continue;
            if (key == "name") {
                if (!scalar_text(v, d.name)) error_at(file, v, "name: expected a text");
            } else if (key == "tag") {
                if (!scalar_text(v, d.tag)) error_at(file, v, "tag: expected a text");
            } else if (key == "active") {
                if (!scalar_bool(v, d.active)) error_at(file, v, "active: expected true or false");
            } else if (key == "position") {
                if (!parse_vec3(v, d.position)) error_at(file, v, "position: expected [x, y, z]");
            } else if (key == "rotation") {
                if (!parse_vec3(v, d.rotation)) error_at(file, v, "rotation: expected Euler degrees [x, y, z]");
            } else if (key == "scale") {
                if (!parse_vec3(v, d.scale)) error_at(file, v, "scale: expected [x, y, z]");
            } else if (key == "mesh") {
                parse_mesh(v, file, d);
            } else if (key == "color") {
                if (!d.mesh) d.mesh = MeshData{};
                if (!parse_color(v, d.mesh->color)) error_at(file, v, "color: expected [r, g, b] or [r, g, b, a]");
            } else if (key == "collider") {
                parse_collider(v, file, d);
            } else if (key == "rect") {
                parse_rect(v, file, d);
            } else if (key == "components") {
                parse_components(v, file, d);
            } else if (key == "children") {
                if (!v.IsSequence()) {
                    error_at(file, v, "children: expected a list");
                    continue;
                }
                for (auto c : v) {
                    ObjectDesc cd;
                    if (parse_object(c, file, cd, depth + 1)) d.children.push_back(std::move(cd));
                }
            } else {
                error_at(file, kv.first, "unknown object key \"" + key + "\"");
            }
        }
        return true;
    }

    static bool plain_file_name(const std::string& s) {
        if (s.empty() || s.size() > 128) return false;
        for (char c : s)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
        return true;
    }

    // A prefab, or (level) a level file placed by include:.
    bool load_prefab(const std::string& name, const std::string& file, const YAML::Node& at, ObjectDesc& d, int depth,
                     bool level = false) {
        const std::string what = level ? "level file" : "prefab";
        const std::string prefab = (level ? "levels/" : "") + name;  // the two kinds never share a cache entry
        for (auto& open : prefab_stack_)
            if (open == prefab) {
                error_at(file, at, what + " \"" + name + "\" includes itself");
                return false;
            }
        auto path = level ? root_.level_file(name) : root_.prefab_file(name);
        const PrefabDoc* doc = prefab_doc(prefab, path);
        if (!doc) {
            error_at(file, at, "no " + what + " \"" + name + "\" (" + path.string() + ")");
            return false;
        }
        if (!doc->object) return false;  // its faults were reported at its first use
        prefab_stack_.push_back(prefab);
        bool ok = parse_object(*doc->object, *doc->file, d, depth);
        prefab_stack_.pop_back();
        d.prefab_root = true;
        d.loc = loc_of(file, at);
        return ok;
    }

    void parse_mesh(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        if (!d.mesh) d.mesh = MeshData{};
        std::string shape;
        // (A yaml-cpp Node assigned to another writes through to the node it refers to:
        // pick the node at construction instead.)
        YAML::Node shape_node = v.IsMap() ? v["shape"] : v;
        if (v.IsMap()) {
            for (auto kv : v) {
                std::string k = key_of(kv.first);
                if (k == "shape") continue;
                if (k == "color") {
                    if (!parse_color(kv.second, d.mesh->color)) error_at(file, kv.second, "color: expected [r, g, b] or [r, g, b, a]");
                } else if (k == "visible") {
                    if (!scalar_bool(kv.second, d.mesh->visible)) error_at(file, kv.second, "visible: expected true or false");
                } else if (k == "vertices") {
                    if (!kv.second.IsSequence()) {
                        error_at(file, kv.second, "vertices: expected a list of [x, y, z]");
                        continue;
                    }
                    for (auto p : kv.second) {
                        Vec3 q;
                        if (!parse_vec3(p, q)) error_at(file, p, "expected [x, y, z]");
                        d.mesh->vertices.push_back(q);
                    }
                    if (d.mesh->vertices.size() % 3) error_at(file, kv.second, "vertices: three per triangle");
                } else {
                    error_at(file, kv.first, "unknown mesh key \"" + k + "\"");
                }
            }
        }
        if (!shape_node || !scalar_text(shape_node, shape)) {
            error_at(file, v, "mesh: expected a shape (box, sphere, capsule, cylinder, plane, cone, triangles)");
            return;
        }
        static const std::pair<const char*, MeshShape> shapes[] = {
            {"box", MeshShape::box},         {"sphere", MeshShape::sphere}, {"capsule", MeshShape::capsule},
            {"cylinder", MeshShape::cylinder}, {"plane", MeshShape::plane}, {"cone", MeshShape::cone},
            {"triangles", MeshShape::triangles}};
        for (auto& [n, s] : shapes)
            if (shape == n) {
                d.mesh->shape = s;
                return;
            }
        error_at(file, shape_node, "unknown mesh shape \"" + shape + "\"");
    }

    void parse_collider(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        ColliderData c;
        if (!v.IsMap()) {
            error_at(file, v, "collider: expected a map with shape:");
            return;
        }
        for (auto kv : v) {
            std::string k = key_of(kv.first);
            const YAML::Node& x = kv.second;
            bool ok = true;
            if (k == "shape") {
                std::string s;
                ok = scalar_text(x, s);
                if (s == "box") c.shape = ColliderShape::box;
                else if (s == "sphere") c.shape = ColliderShape::sphere;
                else if (s == "capsule") c.shape = ColliderShape::capsule;
                else if (s == "mesh") c.shape = ColliderShape::mesh;
                else {
                    error_at(file, x, "unknown collider shape \"" + s + "\" (box, sphere, capsule, mesh)");
                    continue;
                }
            } else if (k == "center") ok = parse_vec3(x, c.center);
            else if (k == "size") ok = parse_vec3(x, c.size);
            else if (k == "radius") ok = scalar_float(x, c.radius);
            else if (k == "height") ok = scalar_float(x, c.height);
            else if (k == "trigger") ok = scalar_bool(x, c.trigger);
            else if (k == "layer") ok = scalar_int(x, c.layer);
            else {
                error_at(file, kv.first, "unknown collider key \"" + k + "\"");
                continue;
            }
            if (!ok) error_at(file, x, "collider " + k + ": wrong value type");
        }
        if (c.shape == ColliderShape::none) error_at(file, v, "collider: missing shape");
        d.collider = c;
    }

    void parse_rect(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        RectData r = d.rect.value_or(RectData{});
        if (!v.IsMap()) {
            error_at(file, v, "rect: expected a map");
            return;
        }
        for (auto kv : v) {
            std::string k = key_of(kv.first);
            const YAML::Node& x = kv.second;
            bool ok = true;
            if (k == "anchor") {
                std::string named;
                if (x.IsScalar() && scalar_text(x, named)) {
                    ok = named_anchor(named, r.anchor_min);
                    r.anchor_max = r.anchor_min;
                    if (named == "stretch") {
                        r.anchor_min = {0, 0};
                        r.anchor_max = {1, 1};
                        ok = true;
                    }
                } else {
                    ok = parse_vec2(x, r.anchor_min);
                    r.anchor_max = r.anchor_min;
                }
            } else if (k == "anchor_min") ok = parse_vec2(x, r.anchor_min);
            else if (k == "anchor_max") ok = parse_vec2(x, r.anchor_max);
            else if (k == "pivot") ok = parse_vec2(x, r.pivot);
            else if (k == "position") ok = parse_vec2(x, r.position);
            else if (k == "size") ok = parse_vec2(x, r.size);
            else {
                error_at(file, kv.first, "unknown rect key \"" + k + "\"");
                continue;
            }
            if (!ok) error_at(file, x, "rect " + k + ": wrong value");
        }
        d.rect = r;
    }

    static bool named_anchor(const std::string& n, Vec2& a) {
        static const std::pair<const char*, Vec2> names[] = {
            {"center", {0.5f, 0.5f}}, {"top", {0.5f, 1}},   {"bottom", {0.5f, 0}},     {"left", {0, 0.5f}},
            {"right", {1, 0.5f}},     {"top_left", {0, 1}}, {"top_right", {1, 1}},     {"bottom_left", {0, 0}},
            {"bottom_right", {1, 0}}, {"stretch", {0, 0}}};
        for (auto& [name, v] : names)
            if (n == name) {
                a = v;
                return true;
            }
        return false;
    }

    void parse_components(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        if (!v.IsSequence()) {
            error_at(file, v, "components: expected a list");
            return;
        }
        for (auto c : v) {
            if (!c.IsMap() || !c["class"]) {
                error_at(file, c, "a component needs class:");
                continue;
            }
            std::string cls;
            if (!scalar_text(c["class"], cls)) {
                error_at(file, c["class"], "class: expected a class name");
                continue;
            }
            const ClassInfo* info = ClassRegistry::find(cls);
            if (!info) {
                error_at(file, c["class"], "unknown class \"" + cls + "\"");
                continue;
            }
            // An entry for a class the object (a prefab) already has overrides its fields.
            ComponentDesc* target = nullptr;
            for (auto& existing : d.components)
                if (existing.cls == info) target = &existing;
            if (!target || c["add"]) {
                d.components.push_back({info, true, {}, loc_of(file, c)});
                target = &d.components.back();
            }
            for (auto kv : c) {
                std::string key = key_of(kv.first);
                if (key == "class" || key == "add") continue;
                if (key == "enabled") {
                    if (!scalar_bool(kv.second, target->enabled)) error_at(file, kv.second, "enabled: expected true or false");
                    continue;
                }
                const FieldInfo* f = info->find_field(key);
                if (!f) {
                    error_at(file, kv.first, "unknown field \"" + key + "\" of " + cls);
                    continue;
                }
                // An override replaces the prefab's entry. Rebuild rather than erase: erasing
                // assigns entries over each other, and assigning a yaml-cpp Node writes through
                // to the node it refers to, scrambling the other fields' values.
                std::vector<FieldDesc> kept;
                kept.reserve(target->fields.size());
                for (const FieldDesc& fd : target->fields)
                    if (fd.info != f) kept.push_back(fd);
                target->fields.swap(kept);
                if (check_shape(*f, kv.second, file)) target->fields.push_back({f, kv.second, loc_of(file, kv.second)});
            }
        }
    }

    // Checks what can be checked before the objects exist: value types, operations.
    bool check_shape(const FieldInfo& f, const YAML::Node& n, const std::string& file) {
        size_t before = errors_.size();
        std::string err = check_value(f.kind, f, n, file);
        if (!err.empty()) error_at(file, n, f.name + ": " + err);
        return errors_.size() == before;
    }

    std::string check_value(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const std::string& file) {
        bool b;
        int i;
        float x;
        std::string s;
        Vec3 v;
        Color c;
        switch (kind) {
            case FieldKind::boolean: return scalar_bool(n, b) ? "" : "expected true or false";
            case FieldKind::integer: return scalar_int(n, i) ? "" : "expected a 32-bit integer";
            case FieldKind::real: return scalar_float(n, x) ? "" : "expected a number";
            case FieldKind::text: return n.IsScalar() ? "" : "expected a text";
            case FieldKind::vec3: return parse_vec3(n, v) ? "" : "expected [x, y, z]";
            case FieldKind::color: return parse_color(n, c) ? "" : "expected [r, g, b] or [r, g, b, a]";
            case FieldKind::enumeration: {
                if (!scalar_text(n, s)) return "expected a name";
                for (auto& [name, val] : f.enum_names)
                    if (name == s) return "";
                std::string all;
                for (auto& [name, val] : f.enum_names) all += (all.empty() ? "" : ", ") + name;
                return "unknown value \"" + s + "\" (one of " + all + ")";
            }
            case FieldKind::object:
            case FieldKind::component:
            case FieldKind::transform:
                if (n.IsNull()) return "";
                return scalar_text(n, s) ? "" : "expected a reference (a path like /Canvas/Panel)";
            case FieldKind::list: {
                if (n.IsNull()) return "";
                if (!n.IsSequence()) return "expected a list";
                for (auto e : n) {
                    std::string err = check_value(f.element, f, e, file);
                    if (!err.empty()) error_at(file, e, f.name + ": " + err);
                }
                return "";
            }
            case FieldKind::event: {
                if (n.IsNull()) return "";
                if (!n.IsSequence()) return "expected a list of targets";
                for (auto e : n) check_target(e, file);
                return "";
            }
        }
        return "";
    }

    void check_target(const YAML::Node& e, const std::string& file) {
        EventSpec t;
        std::string err = parse_target(e, t);
        if (!err.empty()) {
            error_at(file, e, err);
            return;
        }
        const ClassInfo* cls = ClassRegistry::find(t.cls);
        if (!cls) {
            error_at(file, e, "unknown class \"" + t.cls + "\"");
            return;
        }
        const OpInfo* op = cls->find_op(t.op);
        if (!op) {
            error_at(file, e, "unknown operation \"" + t.op + "\" of " + t.cls);
            return;
        }
        if ((op->arg == ArgKind::none) != t.arg.empty())
            error_at(file, e, t.cls + "." + t.op + " takes " + arg_kind_name(op->arg));
    }

public:
    struct EventSpec {
        std::string path, cls, op, arg;
        YAML::Node arg_node;
    };

    // "/Menu#Main_Menu.playLevel(3)" or {target: /Menu, class: Main_Menu, op: playLevel, arg: 3}
    static std::string parse_target(const YAML::Node& e, EventSpec& t) {
        if (e.IsScalar()) {
            std::string s = e.as<std::string>();
            size_t hash = s.find('#');
            size_t dot = s.find('.', hash == std::string::npos ? 0 : hash);
            if (hash == std::string::npos || dot == std::string::npos)
                return "expected a target like /Path#Class.operation or /Path#Class.operation(arg)";
            t.path = s.substr(0, hash);
            t.cls = s.substr(hash + 1, dot - hash - 1);
            std::string rest = s.substr(dot + 1);
            size_t paren = rest.find('(');
            if (paren != std::string::npos) {
                if (rest.back() != ')') return "unclosed ( in target";
                t.arg = rest.substr(paren + 1, rest.size() - paren - 2);
                t.op = rest.substr(0, paren);
                if (t.arg.empty()) return "empty () in target: leave them out for no argument";
                t.arg_node = YAML::Node(t.arg);
            } else {
                t.op = rest;
            }
            return "";
        }
        if (!e.IsMap()) return "expected a target";
        for (auto kv : e) {
            std::string k = key_of(kv.first);
            if (k != "target" && k != "class" && k != "op" && k != "arg") return "unknown target key \"" + k + "\"";
        }
        if (!e["target"] || !e["class"] || !e["op"]) return "a target needs target:, class: and op:";
        if (!scalar_text(e["target"], t.path) || !scalar_text(e["class"], t.cls) || !scalar_text(e["op"], t.op))
            return "target:, class: and op: are texts";
        if (e["arg"]) {
            if (!e["arg"].IsScalar()) return "arg: expected a single value";
            t.arg = e["arg"].as<std::string>();
            t.arg_node = e["arg"];
        }
        return "";
    }

    // Scalars ------------------------------------------------------------------------------
    static bool scalar_text(const YAML::Node& n, std::string& out) {
        if (!n.IsScalar()) return false;
        out = n.Scalar();
        return true;
    }
    static bool scalar_bool(const YAML::Node& n, bool& out) {
        if (!n.IsScalar()) return false;
        const std::string& s = n.Scalar();
        if (s == "true") out = true;
        else if (s == "false") out = false;
        else return false;
        return true;
    }
    static bool scalar_int(const YAML::Node& n, int& out) {
        if (!n.IsScalar() || n.Tag() == "!") return false;  // a quoted scalar is text
        const std::string& s = n.Scalar();
        int32_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size()) return false;
        out = v;
        return true;
    }
    static bool scalar_float(const YAML::Node& n, float& out) {
        if (!n.IsScalar() || n.Tag() == "!") return false;
        const std::string& s = n.Scalar();
        if (s.empty()) return false;
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
        out = static_cast<float>(d);
        return true;
    }
    static bool parse_vec2(const YAML::Node& n, Vec2& v) {
        if (!n.IsSequence() || n.size() != 2) return false;
        return scalar_float(n[0], v.x) && scalar_float(n[1], v.y);
    }
    static bool parse_vec3(const YAML::Node& n, Vec3& v) {
        if (!n.IsSequence() || n.size() != 3) return false;
        return scalar_float(n[0], v.x) && scalar_float(n[1], v.y) && scalar_float(n[2], v.z);
    }
    static bool parse_color(const YAML::Node& n, Color& c) {
        if (n.IsScalar()) {
            // "#rrggbb" or "#rrggbbaa"
            const std::string& s = n.Scalar();
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
            unsigned v[4] = {0, 0, 0, 255};
            for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                auto [p, ec] = std::from_chars(s.data() + 1 + 2 * i, s.data() + 3 + 2 * i, v[i], 16);
                if (ec != std::errc() || p != s.data() + 3 + 2 * i) return false;
            }
            c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
            return true;
        }
        if (!n.IsSequence() || (n.size() != 3 && n.size() != 4)) return false;
        c.a = 1;
        return scalar_float(n[0], c.r) && scalar_float(n[1], c.g) && scalar_float(n[2], c.b) &&
               (n.size() == 3 || scalar_float(n[3], c.a));
    }

private:
    const ContentRoot& root_;
    SceneDesc& desc_;
    std::vector<LoadError>& errors_;
    std::vector<std::string> prefab_stack_;

    // Each prefab file is read and parsed once per build, however many objects use it (a
    // level places dozens of the same soldier). The parse is only read from afterwards.
    struct PrefabDoc {
        const std::string* file = nullptr;
        std::optional<YAML::Node> object;  // none when the file could not be used
    };
    std::unordered_map<std::string, PrefabDoc> prefabs_;

    // Null when there is no such file.
    const PrefabDoc* prefab_doc(const std::string& prefab, const std::filesystem::path& path) {
        if (auto it = prefabs_.find(prefab); it != prefabs_.end()) return &it->second;
        // A name the file system cannot even look up (too long, say) names no prefab either.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
        PrefabDoc& pd = prefabs_[prefab];
        pd.file = &intern(path.lexically_normal().string());
        auto doc = load_file(path, *pd.file);
        if (!doc || !check_format(*doc, *pd.file)) return &pd;
        YAML::Node obj = (*doc)["object"];
        if (!obj) {
            errors_.push_back({*pd.file, 1, 1, "a prefab or level file holds one object: under format:"});
            return &pd;
        }
        pd.object.emplace(obj);
        return &pd;
    }
    size_t nodes_ = 0;
};

// ---------------------------------------------------------------------------------------
// Turning YAML values into field values once the objects exist

class Wirer {
public:
    Wirer(Scene& scene, std::vector<LoadError>& errors) : scene_(scene), errors_(errors) {}

    void error(const Loc& l, std::string msg) { errors_.push_back({l.file ? *l.file : "", l.line, l.col, std::move(msg)}); }

    GameObject* resolve_path(const std::string& path, const ObjectDesc& at, const Loc& loc) {
        GameObject* o = nullptr;
        if (path == "." || path.rfind("./", 0) == 0) {
            if (!at.base) {
                error(loc, "\"" + path + "\": a path starting with . only works inside a prefab");
                return nullptr;
            }
            o = at.base->made;
            std::string rest = path == "." ? "" : path.substr(2);
            size_t pos = 0;
            while (o && pos < rest.size()) {
                size_t end = rest.find('/', pos);
                if (end == std::string::npos) end = rest.size();
                std::string part = rest.substr(pos, end - pos);
                GameObject* next = nullptr;
                for (GameObject* c : o->children())
                    if (c->name() == part) {
                        next = c;
                        break;
                    }
                o = next;
                pos = end + 1;
            }
        } else if (!path.empty() && path[0] == '/') {
            o = scene_.find_path(path);
        } else {
            error(loc, "\"" + path + "\": a reference is a path starting with / (or . inside a prefab)");
            return nullptr;
        }
        if (!o) error(loc, "reference \"" + path + "\" resolves to nothing");
        return o;
    }

    std::optional<Value> convert(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const ObjectDesc& at, const Loc& loc) {
        switch (kind) {
            case FieldKind::boolean: {
                bool b = false;
                if (!Parser::scalar_bool(n, b)) return std::nullopt;
                return Value(b);
            }
            case FieldKind::integer: {
                int i = 0;
                if (!Parser::scalar_int(n, i)) return std::nullopt;
                return Value(static_cast<int32_t>(i));
            }
            case FieldKind::real: {
                float x = 0;
                if (!Parser::scalar_float(n, x)) return std::nullopt;
                return Value(x);
            }
            case FieldKind::text:
                if (!n.IsScalar()) return std::nullopt;
                return Value(n.Scalar());
            case FieldKind::vec3: {
                Vec3 v;
                if (!Parser::parse_vec3(n, v)) return std::nullopt;
                return Value(v);
            }
            case FieldKind::color: {
                Color c;
                if (!Parser::parse_color(n, c)) return std::nullopt;
                return Value(c);
            }
            case FieldKind::enumeration: {
                std::string s;
                if (!Parser::scalar_text(n, s)) return std::nullopt;
                for (auto& [name, val] : f.enum_names)
                    if (name == s) return Value(static_cast<int32_t>(val));
                return std::nullopt;
            }
            case FieldKind::object:
            case FieldKind::transform:
            case FieldKind::component: {
                if (n.IsNull()) return Value();
                std::string s;
                if (!Parser::scalar_text(n, s)) return std::nullopt;
                std::string cls;
                if (size_t h = s.find('#'); h != std::string::npos) {
                    cls = s.substr(h + 1);
                    s = s.substr(0, h);
                }
                GameObject* o = resolve_path(s, at, loc);
                if (!o) return Value();
                if (!cls.empty()) {
                    Component* c = o->get_component(cls);
                    if (!c) {
                        error(loc, o->path() + " has no " + cls);
                        return Value();
                    }
                    return Value(ComponentValue{c->id()});
                }
                return Value(ObjectValue{o->id()});
            }
            case FieldKind::list: {
                if (n.IsNull()) return Value(ValueList{});
                if (!n.IsSequence()) return std::nullopt;
                ValueList out;
                for (auto e : n) {
                    auto v = convert(f.element, f, e, at, loc_of(*loc.file, e));
                    if (!v) return std::nullopt;
                    out.push_back(std::move(*v));
                }
                return Value(std::move(out));
            }
            case FieldKind::event: return std::nullopt;
        }
        return std::nullopt;
    }

    void wire_event(Event& ev, const YAML::Node& n, const ObjectDesc& at, const Loc& loc) {
        if (n.IsNull()) return;
        std::vector<EventTarget> targets;
        for (auto e : n) {
            Loc el = loc_of(*loc.file, e);
            Parser::EventSpec wire;
            if (!Parser::parse_target(e, wire).empty()) continue;  // reported by the parser
            GameObject* o = resolve_path(wire.path, at, el);
            if (!o) continue;
            const ClassInfo* cls = ClassRegistry::find(wire.cls);
            if (!cls) continue;
            if (!o->get_component(wire.cls)) {
                error(el, o->path() + " has no " + wire.cls + " to call " + wire.op + " on");
                continue;
            }
            const OpInfo* op = cls->find_op(wire.op);
            if (!op) continue;
            Value arg;
            if (op->arg != ArgKind::none && !wire.arg.empty()) {
                YAML::Node an = wire.arg_node;
                bool ok = true;
                switch (op->arg) {
                    case ArgKind::integer: {
                        int i = 0;
                        ok = Parser::scalar_int(an, i);
                        arg = static_cast<int32_t>(i);
                        break;
                    }
                    case ArgKind::real: {
                        float x = 0;
                        ok = Parser::scalar_float(an, x);
                        arg = x;
                        break;
                    }
                    case ArgKind::boolean: {
                        bool b = false;
                        ok = Parser::scalar_bool(an, b);
                        arg = b;
                        break;
                    }
                    case ArgKind::text: arg = wire.arg; break;
                    case ArgKind::none: break;
                }
                if (!ok) {
                    error(el, wire.cls + "." + wire.op + " takes " + arg_kind_name(op->arg));
                    continue;
                }
            }
            targets.push_back({ObjectRef(o), wire.path, wire.cls, wire.op, std::move(arg)});
        }
        ev.set_targets(std::move(targets));
    }

private:
    Scene& scene_;
    std::vector<LoadError>& errors_;
};

void flatten(ObjectDesc& d, const ObjectDesc* parent, const ObjectDesc* base, SceneDesc& desc) {
    const ObjectDesc* own_base = d.prefab_root ? &d : base;
    d.base = own_base;
    d.parent = parent;
    desc.order.push_back(&d);
    for (auto& c : d.components) desc.wiring.emplace_back(&d, &c);
    for (auto& ch : d.children) flatten(ch, &d, own_base, desc);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SceneBuild

SceneBuild::SceneBuild(const ContentRoot& root, const std::string& scene_name) {
    auto path = root.scene_file(scene_name);
    std::ifstream in(path, std::ios::binary);
    std::string label = path.lexically_normal().string();
    if (!in) {
        errors_.push_back({label, 0, 0, "no such scene (" + path.string() + ")"});
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    init(root, scene_name, ss.str(), label);
}

SceneBuild::SceneBuild(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                       const std::string& label) {
    init(root, scene_name, text, label);
}

SceneBuild::~SceneBuild() = default;

void SceneBuild::init(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                      const std::string& label) {
    register_engine_components();
    desc_ = std::make_unique<SceneDesc>();
    desc_->name = scene_name;
    Parser p(root, *desc_, errors_);
    const std::string& file = p.intern(label);
    auto doc = p.parse_text(text, file);
    if (!doc) return;
    try {
        p.parse_scene(*doc, file);
    } catch (const YAML::Exception& e) {
        // Shapes the checks above did not foresee still end as an error, never a crash.
        errors_.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
        return;
    }
    // Build even after faults in the parse (what was wrong is left out), so that one pass
    // reports bad references too; take() still refuses a scene with any error.
    for (auto& r : desc_->roots) flatten(r, nullptr, nullptr, *desc_);
    total_ = desc_->order.size() + desc_->wiring.size();
    scene_ = std::make_unique<Scene>(scene_name);
    scene_->set_source_file(label);
    scene_->render = desc_->render;
}

bool SceneBuild::done() const { return !scene_ || cursor_ >= total_; }

float SceneBuild::progress() const {
    if (done()) return 1.0f;
    return total_ ? static_cast<float>(cursor_) / static_cast<float>(total_) : 1.0f;
}

bool SceneBuild::step(size_t budget) {
    if (done()) return true;
    try {
        return step_unguarded(budget);
    } catch (const YAML::Exception& e) {
        errors_.push_back({desc_->files.empty() ? std::string() : desc_->files.front(), e.mark.line + 1,
                           e.mark.column + 1, e.msg});
        cursor_ = total_;
        return true;
    }
}

bool SceneBuild::step_unguarded(size_t budget) {
    SceneDesc& d = *desc_;
    const size_t n_objects = d.order.size();
    Wirer w(*scene_, errors_);
    for (; budget > 0 && cursor_ < total_; --budget, ++cursor_) {
        if (cursor_ < n_objects) {
            ObjectDesc& od = *d.order[cursor_];
            // Pre-order: the parent was made before its children.
            GameObject* parent = od.parent ? od.parent->made : nullptr;
            GameObject& o = scene_->create_object(od.name, parent);
            o.set_tag(od.tag);
            o.set_active(od.active);
            o.transform().set_local_position(od.position);
            o.transform().set_local_euler_angles(od.rotation);
            o.transform().set_local_scale(od.scale);
            o.mesh = od.mesh;
            o.collider = od.collider;
            o.rect = od.rect;
            for (auto& cd : od.components) {
                auto c = cd.cls->make();
                c->set_enabled(cd.enabled);
                o.attach(std::move(c));
            }
            od.made = &o;
        } else {
            auto [od, cd] = d.wiring[cursor_ - n_objects];
            size_t index = static_cast<size_t>(cd - od->components.data());
            Component& comp = *od->made->components()[index];
            for (auto& fd : cd->fields) {
                if (fd.info->kind == FieldKind::event) {
                    w.wire_event(*fd.info->event(comp), fd.node, *od, fd.loc);
                    continue;
                }
                auto v = w.convert(fd.info->kind, *fd.info, fd.node, *od, fd.loc);
                if (!v) {
                    w.error(fd.loc, fd.info->name + ": expected " + kind_name(fd.info->kind));
                    continue;
                }
                try {
                    fd.info->set(comp, *v);
                } catch (const ContentError& e) {
                    w.error(fd.loc, fd.info->name + ": " + e.what());
                }
            }
        }
    }
    return done();
}

std::unique_ptr<Scene> SceneBuild::take() {
    if (!errors_.empty() || !scene_ || cursor_ < total_) return nullptr;
    return std::move(scene_);
}

std::unique_ptr<Scene> load_scene(const ContentRoot& root, const std::string& scene_name,
                                  std::vector<LoadError>* errors) {
    SceneBuild b(root, scene_name);
    while (!b.step(1 << 20)) {
    }
    if (!b.ok()) {
        for (auto& e : b.errors()) log_error(e.str());
        if (errors) *errors = b.errors();
        return nullptr;
    }
    return b.take();
}

// ---------------------------------------------------------------------------------------
// Build settings

std::string BuildSettings::get(std::string_view key, std::string_view def) const {
    for (auto& [k, v] : values)
        if (k == key) return v;
    return std::string(def);
}

namespace {
std::optional<BuildSettings> read_build_settings(Parser& p, const YAML::Node& doc, const std::string& file,
                                                 std::vector<LoadError>& errors, size_t before);
}

std::optional<BuildSettings> load_build_settings(const ContentRoot& root, std::vector<LoadError>& errors) {
    SceneDesc scratch;
    Parser p(root, scratch, errors);
    const std::string& file = p.intern(root.settings_file().lexically_normal().string());
    size_t before = errors.size();
    auto doc = p.load_file(root.settings_file(), file);
    if (!doc || !p.check_format(*doc, file)) return std::nullopt;
    try {
        return read_build_settings(p, *doc, file, errors, before);
    } catch (const YAML::Exception& e) {
        errors.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
        return std::nullopt;
    }
}

namespace {
std::optional<BuildSettings> read_build_settings(Parser& p, const YAML::Node& doc, const std::string& file,
                                                 std::vector<LoadError>& errors, size_t before) {
    BuildSettings s;
    YAML::Node scenes = doc["scenes"];
    if (!scenes || !scenes.IsSequence() || scenes.size() == 0) {
        errors.push_back({file, 1, 1, "scenes: expected the list of the build's scenes"});
        return std::nullopt;
    }
    for (auto n : scenes) {
        std::string name;
        if (!Parser::scalar_text(n, name) || name.empty())
            p.error_at(file, n, "expected a scene name");
        else
            s.scenes.push_back(name);
    }
    auto walk = [&](auto& self, const YAML::Node& n, const std::string& prefix) -> void {
        for (auto kv : n) {
            std::string k = prefix + key_of(kv.first);
            if (kv.second.IsMap())
                self(self, kv.second, k + ".");
            else if (kv.second.IsScalar())
                s.values.emplace_back(k, kv.second.Scalar());
            else if (prefix.empty() && (k == "scenes"))
                continue;
            else if (!prefix.empty() || k != "format")
                p.error_at(file, kv.second, k + ": expected a text or a section");
        }
    };
    walk(walk, doc, "");
    if (errors.size() != before) return std::nullopt;
    return s;
}
}  // namespace

void register_engine_components() {
    register_ui_components();
    ClassRegistry::add<Camera>("Camera");
    ClassRegistry::add<Light>("Light");
    ClassRegistry::add<Delay>("Delay");
    ClassRegistry::add<Counter>("Counter");
    ClassRegistry::add<Toggler>("Toggler");
    ClassRegistry::add<TimeControl>("TimeControl");
    ClassRegistry::add<Animation>("Animation");
    register_animation_components();
}

}  // namespace rb
