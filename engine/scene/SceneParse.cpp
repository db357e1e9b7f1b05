/*
 * Walks a scene's YAML tree and fills a SceneDesc, collecting faults in an error list instead of
 * stopping at the first one. parse_scene wraps the text in a document and hands it to a Parser,
 * whose parse_object recurses through children and, by way of load_prefab, into prefab and level
 * files. A prefab is expanded into the same ObjectDesc that the placing object then overrides, so
 * a prefab must be loaded before the keys beside it are read. The Parser's counters and its stack
 * of open prefabs cover the whole parse, which bounds what a small file can expand to. Field
 * values stay as YAML nodes: here they are only test-read, and parse_target splits event targets
 * just to check their class and operation.
 */
#include <cctype>
#include <new>
#include <string>
#include <unordered_map>

#include "engine/scene/ContentYaml.h"
#include "engine/scene/FieldKinds.h"
#include "engine/scene/Models.h"
#include "engine/scene/SceneDesc.h"

namespace rb {

Loc loc_of(const std::string& file, const YAML::Node& n) {
    YAML::Mark m = n.Mark();
    return {&file, m.line + 1, m.column + 1};
}

const std::string& SceneDesc::intern(std::string file) {
    // Loc keeps a pointer: the list never shrinks.
    files.push_back(std::move(file));
    // Callers keep the address of this string, so adding to files must not move the elements
    // already in it.
    return files.back();
}

// "/Menu#Main_Menu.playLevel(3)" or {target: /Menu, class: Main_Menu, op: playLevel, arg: 3}
std::string parse_target(const YAML::Node& e, EventSpec& t) {
    // Returns an empty text on success, otherwise the fault. Whether the object, class and
    // operation exist is not looked at here. In "/A.b#Menu.play(3)" the hash is at 4 and the dot
    // at 9, giving path "/A.b", class "Menu" and rest "play(3)".
    if (e.IsScalar()) {
        std::string s = e.as<std::string>();
        size_t hash = s.find('#');
        // The search for the dot starts at the hash, so a dot in an object's name is not taken for
        // the one before the operation.
        size_t dot = s.find('.', hash == std::string::npos ? 0 : hash);
        if (hash == std::string::npos || dot == std::string::npos)
            return "expected a target like /Path#Class.operation or /Path#Class.operation(arg)";
        t.path = s.substr(0, hash);
        t.cls = s.substr(hash + 1, dot - hash - 1);
        std::string rest = s.substr(dot + 1);
        size_t paren = rest.find('(');
        if (paren != std::string::npos) {
            // The argument runs from the first ( to a ) that must be the last character, so it may
            // hold brackets itself: "say(a(b))" gives "a(b)". As both ends are known to be there,
            // the length below cannot go under zero: for "()" it is 2 - 0 - 2 = 0.
            if (rest.back() != ')') return "unclosed ( in target";
            t.arg = rest.substr(paren + 1, rest.size() - paren - 2);
            t.op = rest.substr(0, paren);
            if (t.arg.empty()) return "empty () in target: leave them out for no argument";
            // The map form has a node for its argument already. Making one here lets later code
            // read both forms alike.
            t.arg_node = YAML::Node(t.arg);
        } else {
            t.op = rest;
        }
        return "";
    }
    if (!e.IsMap()) return "expected a target";
    for (auto kv : e) {
        std::string k = yaml::key_of(kv.first);
        // Unknown keys are refused before the missing ones are looked for, so a misspelt "clas" is
        // named in the error instead of being reported as a missing class:.
        if (k != "target" && k != "class" && k != "op" && k != "arg") return "unknown target key \"" + k + "\"";
    }
    if (!e["target"] || !e["class"] || !e["op"]) return "a target needs target:, class: and op:";
    if (!yaml::scalar_text(e["target"], t.path) || !yaml::scalar_text(e["class"], t.cls) || !yaml::scalar_text(e["op"], t.op))
        return "target:, class: and op: are texts";
    // t.arg keeps the text, used to tell whether an argument was given, and t.arg_node the node
    // with its position in the file.
    if (e["arg"]) {
        if (!e["arg"].IsScalar()) return "arg: expected a single value";
        t.arg = e["arg"].as<std::string>();
        t.arg_node = e["arg"];
    }
    return "";
}

namespace {

// A root object is at depth 1, so 64 levels pass and the 65th is an error. The limit also bounds
// how deep parse_object recurses.
constexpr int k_max_depth = 64;            // object tree nesting, prefabs included
// What one scene may expand to, prefabs placed and aliases followed: far above any real level
// (the largest places a few thousand objects and a few hundred prefabs), far below what
// would exhaust memory. Past a limit the load stops with one error naming where.
constexpr size_t k_max_objects = 200'000;
// Counts placements, of level files as well as prefabs, and not distinct files.
constexpr size_t k_max_instances = 50'000;
// Only faults passed through Parser::error count toward this; those that the YAML and model
// loaders add to the list themselves do not.
constexpr size_t k_max_errors = 500;

// Serves one parse: the counters and the prefab cache are never reset. It holds references only,
// so root, desc and errors must outlive it.
class Parser {
public:
    Parser(const ContentRoot& root, SceneDesc& desc, std::vector<LoadError>& errors)
        : root_(root), desc_(desc), errors_(errors) {}

    // Thrown to end the parse at a limit (the error says which).
    struct Stop {};

    // Records a fault and lets the parse go on, so one load can show many of them. Faults 1 to 500
    // are kept; the 501st is replaced by the closing message and ends the parse.
    void error(const Loc& l, std::string msg) {
        if (++error_count_ > k_max_errors) {
            errors_.push_back({l.file ? *l.file : std::string(), l.line, l.col,
                               "more than " + std::to_string(k_max_errors) + " errors: the rest is not checked"});
            throw Stop{};
        }
        errors_.push_back({l.file ? *l.file : std::string(), l.line, l.col, std::move(msg)});
    }
    // Ends the parse at once with this message as the last entry. It does not go through error(),
    // whose own limit could put a different message in its place.
    [[noreturn]] void stop(const std::string& file, const YAML::Node& n, std::string msg) {
        const Loc l = loc_of(file, n);
        errors_.push_back({l.file ? *l.file : std::string(), l.line, l.col, std::move(msg)});
        throw Stop{};
    }
    void error_at(const std::string& file, const YAML::Node& n, std::string msg) { error(loc_of(file, n), std::move(msg)); }

    // Goes through the other keys first and the objects last, whatever their order in the file. A
    // wrong format ends the work here, since the rest could not be judged by these rules.
    void parse_scene(const YAML::Node& doc, const std::string& file) {
        if (!yaml::check_format(doc, file, errors_)) return;
        for (auto kv : doc) {
            std::string key = yaml::key_of(kv.first);
            if (key == "format" || key == "objects") continue;
            if (key == "render") {
                parse_render(kv.second, file);
                continue;
            }
            error_at(file, kv.first, "unknown key \"" + key + "\" (expected format, render, objects)");
        }
        YAML::Node objs = doc["objects"];
        // A scene without objects: is valid and leaves the roots empty.
        if (!objs) return;
        if (!objs.IsSequence()) {
            error_at(file, objs, "objects: expected a list");
            return;
        }
        for (auto o : objs) {
            ObjectDesc d;
            // An object that cannot be used is dropped but its siblings are still read, so their
            // faults show up in the same load.
            if (parse_object(o, file, d, 1)) desc_.roots.push_back(std::move(d));
        }
    }

    // Writes straight into desc_.render, so a setting the scene doesn't name keeps the value it
    // had.
    void parse_render(const YAML::Node& n, const std::string& file) {
        if (!n.IsMap()) {
            error_at(file, n, "render: expected a map");
            return;
        }
        RenderSettings& r = desc_.render;
        for (auto kv : n) {
            std::string k = yaml::key_of(kv.first);
            // Null means the key is not a colour, and the branches below try the other kinds. A
            // new colour setting needs only a place in this chain.
            Color* c = k == "sky_top" ? &r.sky_top : k == "sky_bottom" ? &r.sky_bottom : k == "ambient" ? &r.ambient : k == "fog_color" ? &r.fog_color : nullptr;
            if (c) {
                if (!yaml::parse_color(kv.second, *c)) error_at(file, kv.second, k + ": expected a colour [r, g, b] or [r, g, b, a]");
            } else if (k == "fog") {
                if (!yaml::scalar_bool(kv.second, r.fog)) error_at(file, kv.second, "fog: expected true or false");
            } else if (k == "fog_start" || k == "fog_end" || k == "haze" || k == "sun_size") {
                float& f = k == "fog_start" ? r.fog_start : k == "fog_end" ? r.fog_end : k == "haze" ? r.haze : r.sun_size;
                if (!yaml::scalar_float(kv.second, f)) error_at(file, kv.second, k + ": expected a number");
            } else {
                error_at(file, kv.first, "unknown render setting \"" + k + "\"");
            }
        }
    }

    // Fills d from its prefab or level file, if it has one, and then from its own keys. False
    // means the object is unusable and the caller must drop d; a key with a bad value is only
    // reported and still gives true.
    bool parse_object(const YAML::Node& n, const std::string& file, ObjectDesc& d, int depth) {
        // Each call counts, so a placed prefab counts once for the placing line and again for its
        // own root: a prefab with two children adds 1 + 1 + 2 = 4.
        if (++objects_ > k_max_objects)
            stop(file, n, "more than " + std::to_string(k_max_objects) + " objects once prefabs are placed");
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
            if (!yaml::scalar_text(p, prefab) || prefab.empty()) {
                error_at(file, p, "prefab: expected a prefab name");
                return false;
            }
            // Must come before the key loop: it fills d with the prefab's values, which the keys
            // beside prefab: then replace. With position [0, 0, 0] in the prefab and [3, 0, 8]
            // here, d ends with [3, 0, 8].
            if (!load_prefab(prefab, file, p, d, depth)) return false;
        } else if (YAML::Node p = n["include"]) {
            std::string level;
            // The name becomes part of a path. Without slashes or dots in it, it can only mean a
            // file directly in levels/.
            if (!yaml::scalar_text(p, level) || !plain_file_name(level)) {
                error_at(file, p, "include: expected the name of a file in levels/ (letters, digits, _ and -)");
                return false;
            }
            // A level this build leaves out is not even read: its place keeps the name the
            // include: line gives (without one the file is read for its name, and built).
            if (desc_.keep_include && !desc_.keep_include(level) && n["name"] &&
                yaml::scalar_text(n["name"], d.name) && !d.name.empty()) {
                // The condition above has already put the name into d. Returning here passes over
                // the key loop, so a position: or children: on the same line is neither applied
                // nor checked.
                d.active = false;
                d.left_out = true;
                return true;
            }
            if (!load_prefab(level, file, p, d, depth, true)) return false;
        } else if (!n["name"]) {
            // Only an object built from nothing must be named here; a placed one can take its name
            // from the file it comes from.
            error_at(file, n, "object without a name");
            return false;
        }
        for (auto kv : n) {
            std::string key = yaml::key_of(kv.first);
            const YAML::Node& v = kv.second;
            if (key == "prefab" || key == "include") continue;
            if (key == "name") {
                if (!yaml::scalar_text(v, d.name)) error_at(file, v, "name: expected a text");
            } else if (key == "tag") {
                if (!yaml::scalar_text(v, d.tag)) error_at(file, v, "tag: expected a text");
            } else if (key == "active") {
                if (!yaml::scalar_bool(v, d.active)) error_at(file, v, "active: expected true or false");
            } else if (key == "position") {
                if (!yaml::parse_vec3(v, d.position)) error_at(file, v, "position: expected [x, y, z]");
            } else if (key == "rotation") {
                if (!yaml::parse_vec3(v, d.rotation)) error_at(file, v, "rotation: expected Euler degrees [x, y, z]");
            } else if (key == "scale") {
                if (!yaml::parse_vec3(v, d.scale)) error_at(file, v, "scale: expected [x, y, z]");
            } else if (key == "mesh") {
                parse_mesh(v, file, d);
            } else if (key == "color") {
                // A colour works without a mesh: beside it, for example to tint a prefab.
                // parse_mesh keeps a mesh that is already there, so color: may stand before or
                // after mesh:.
                if (!d.mesh) d.mesh = MeshData{};
                if (!yaml::parse_color(v, d.mesh->color)) error_at(file, v, "color: expected [r, g, b] or [r, g, b, a]");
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
                // Children are added after those the prefab brought. One with the same name as a
                // prefab's child is a further object, not an override of it.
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

    // Accepts 1 to 128 characters: "Level01" passes, "a/b" and "a.b" do not. The cast is needed
    // because isalnum is undefined for a negative char, which a byte of a non-ASCII letter can be.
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
        // Only files being expanded right now are on the stack. Placing Enemy twice side by side
        // is therefore fine, while Enemy holding Gun holding Enemy is caught at the second Enemy.
        for (auto& open : prefab_stack_)
            if (open == prefab) {
                error_at(file, at, what + " \"" + name + "\" includes itself");
                return false;
            }
        auto path = level ? root_.level_file(name) : root_.prefab_file(name);
        const PrefabDoc* doc = prefab_doc(prefab, path);
        // Null means there is no such file, which is reported at each place that names it. An
        // entry without an object means the file exists but is faulty.
        if (!doc) {
            error_at(file, at, "no " + what + " \"" + name + "\" (" + path.string() + ")");
            return false;
        }
        if (!doc->object) return false;  // its faults were reported at its first use
        if (++instances_ > k_max_instances) stop(file, at, "more than " + std::to_string(k_max_instances) + " prefabs placed");
        // The push and pop must enclose the parse for the check above to work. If Stop is thrown
        // in between, the pop is missed, which does no harm as the Parser ends with it.
        prefab_stack_.push_back(prefab);
        // The depth is passed on unchanged because the prefab's root fills this same object and is
        // not a child of it. Positions inside are given in the prefab's own file.
        bool ok = parse_object(*doc->object, *doc->file, d, depth);
        prefab_stack_.pop_back();
        d.prefab_root = true;
        // The nested parse_object set loc to a place in the prefab's file. This puts it back to
        // the line that places the prefab.
        d.loc = loc_of(file, at);
        return ok;
    }

    // Takes a bare shape name ("mesh: box") or a map. It starts from the mesh d already has, so
    // keys not given keep the prefab's values.
    void parse_mesh(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        if (!d.mesh) d.mesh = MeshData{};
        std::string shape;
        // (A yaml-cpp Node assigned to another writes through to the node it refers to:
        // pick the node at construction instead.)
        YAML::Node shape_node = v.IsMap() ? v["shape"] : v;
        // model: counts only when there is no shape: beside it.
        if (v.IsMap() && v["model"] && !shape_node) {
            std::string name;
            if (!yaml::scalar_text(v["model"], name)) {
                error_at(file, v["model"], "model: expected a model name");
            } else {
                // The model's faults are gathered apart so that the line naming the model comes
                // first in the list and the causes follow it.
                std::vector<LoadError> model_errors;
                d.mesh->model = load_model(root_, name, model_errors);
                d.mesh->shape = MeshShape::model;
                if (!d.mesh->model) {
                    error_at(file, v["model"], "model \"" + name + "\" cannot be built");
                    errors_.insert(errors_.end(), model_errors.begin(), model_errors.end());
                }
            }
        }
        if (v.IsMap()) {
            for (auto kv : v) {
                std::string k = yaml::key_of(kv.first);
                if (k == "shape" || k == "model") continue;
                if (k == "color") {
                    if (!yaml::parse_color(kv.second, d.mesh->color)) error_at(file, kv.second, "color: expected [r, g, b] or [r, g, b, a]");
                } else if (k == "visible") {
                    if (!yaml::scalar_bool(kv.second, d.mesh->visible)) error_at(file, kv.second, "visible: expected true or false");
                } else if (k == "vertices") {
                    if (!kv.second.IsSequence()) {
                        error_at(file, kv.second, "vertices: expected a list of [x, y, z]");
                        continue;
                    }
                    for (auto p : kv.second) {
                        Vec3 q;
                        if (!yaml::parse_vec3(p, q)) error_at(file, p, "expected [x, y, z]");
                        // A point that could not be read is added all the same, so that the count
                        // stays in step and one bad point doesn't also raise the "three per
                        // triangle" error.
                        d.mesh->vertices.push_back(q);
                    }
                    if (d.mesh->vertices.size() % 3) error_at(file, kv.second, "vertices: three per triangle");
                } else {
                    error_at(file, kv.first, "unknown mesh key \"" + k + "\"");
                }
            }
        }
        // A model needs no shape. As the shape may come from the prefab, an override such as
        // {visible: false} on a model is complete, while any other mesh map must give shape:.
        if (d.mesh->shape == MeshShape::model && !shape_node) return;
        if (!shape_node || !yaml::scalar_text(shape_node, shape)) {
            error_at(file, v, "mesh: expected a shape (box, sphere, capsule, cylinder, plane, cone, triangles) or model: NAME");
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

    // Starts from a fresh ColliderData, so a collider: replaces the prefab's as a whole, unlike
    // mesh: and rect:. Over a sphere of radius 2, {shape: box} does not keep the 2.
    void parse_collider(const YAML::Node& v, const std::string& file, ObjectDesc& d) {
        ColliderData c;
        if (!v.IsMap()) {
            error_at(file, v, "collider: expected a map with shape:");
            return;
        }
        for (auto kv : v) {
            std::string k = yaml::key_of(kv.first);
            const YAML::Node& x = kv.second;
            bool ok = true;
            if (k == "shape") {
                std::string s;
                ok = yaml::scalar_text(x, s);
                if (s == "box") c.shape = ColliderShape::box;
                else if (s == "sphere") c.shape = ColliderShape::sphere;
                else if (s == "capsule") c.shape = ColliderShape::capsule;
                else if (s == "mesh") c.shape = ColliderShape::mesh;
                else {
                    error_at(file, x, "unknown collider shape \"" + s + "\" (box, sphere, capsule, mesh)");
                    // Skips the general message below, which would report the same value twice.
                    continue;
                }
            } else if (k == "center") ok = yaml::parse_vec3(x, c.center);
            else if (k == "size") ok = yaml::parse_vec3(x, c.size);
            else if (k == "radius") ok = yaml::scalar_float(x, c.radius);
            else if (k == "height") ok = yaml::scalar_float(x, c.height);
            else if (k == "trigger") ok = yaml::scalar_bool(x, c.trigger);
            else if (k == "layer") ok = yaml::scalar_int(x, c.layer);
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
        // Starts from the prefab's rect, so only the keys given change: {position: [0, -40]} over
        // a size of [220, 60] keeps that size.
        RectData r = d.rect.value_or(RectData{});
        if (!v.IsMap()) {
            error_at(file, v, "rect: expected a map");
            return;
        }
        // Keys apply in the order of the file, and anchor: sets both corners. An anchor_max: after
        // it refines it; one before it is overwritten.
        for (auto kv : v) {
            std::string k = yaml::key_of(kv.first);
            const YAML::Node& x = kv.second;
            bool ok = true;
            if (k == "anchor") {
                std::string named;
                if (x.IsScalar() && yaml::scalar_text(x, named)) {
                    ok = named_anchor(named, r.anchor_min);
                    r.anchor_max = r.anchor_min;
                    // A named anchor is one point, so both corners are equal. "stretch" is the
                    // exception and spans the parent from [0, 0] to [1, 1].
                    if (named == "stretch") {
                        r.anchor_min = {0, 0};
                        r.anchor_max = {1, 1};
                        ok = true;
                    }
                } else {
                    ok = yaml::parse_vec2(x, r.anchor_min);
                    r.anchor_max = r.anchor_min;
                }
            } else if (k == "anchor_min") ok = yaml::parse_vec2(x, r.anchor_min);
            else if (k == "anchor_max") ok = yaml::parse_vec2(x, r.anchor_max);
            else if (k == "pivot") ok = yaml::parse_vec2(x, r.pivot);
            else if (k == "position") ok = yaml::parse_vec2(x, r.position);
            else if (k == "size") ok = yaml::parse_vec2(x, r.size);
            else {
                error_at(file, kv.first, "unknown rect key \"" + k + "\"");
                continue;
            }
            if (!ok) error_at(file, x, "rect " + k + ": wrong value");
        }
        d.rect = r;
    }

    // Anchors are fractions of the parent, x from left to right and y from bottom to top, so
    // "top_left" is [0, 1]. An unknown name gives false and leaves a as it was.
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

    // Merges the list into the components d already has. A faulty entry is reported and passed
    // over, and the others are still read.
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
            if (!yaml::scalar_text(c["class"], cls)) {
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
                // Taken after the push, which may move the whole vector. For the same reason
                // target is looked up anew for each entry.
                target = &d.components.back();
            }
            for (auto kv : c) {
                std::string key = yaml::key_of(kv.first);
                if (key == "class" || key == "add") continue;
                // A state of the component itself and not a field, so it is handled before the
                // field lookup.
                if (key == "enabled") {
                    if (!yaml::scalar_bool(kv.second, target->enabled)) error_at(file, kv.second, "enabled: expected true or false");
                    continue;
                }
                const FieldInfo* f = info->find_field(key);
                if (!f) {
                    error_at(file, kv.first, "unknown field \"" + key + "\" of " + cls);
                    continue;
                }
                if (f->runtime_only) {
                    error_at(file, kv.first, "field \"" + key + "\" of " + cls +
                                                 " is run-time state: the game sets it, a scene cannot");
                    continue;
                }
                // An override replaces the prefab's entry. Rebuild rather than erase: erasing
                // assigns entries over each other, and assigning a yaml-cpp Node writes through
                // to the node it refers to, scrambling the other fields' values.
                std::vector<FieldDesc> kept;
                kept.reserve(target->fields.size());
                for (const FieldDesc& fd : target->fields)
                    if (fd.info != f) kept.push_back(fd);
                // swap exchanges the two buffers, so no node is assigned here either.
                target->fields.swap(kept);
                // The stored node shares the parsed tree with the document and with other
                // placements of the same prefab. Writing to it would change them all.
                if (check_shape(*f, kv.second, file)) target->fields.push_back({f, kv.second, loc_of(file, kv.second)});
            }
        }
    }

    // Checks what can be checked before the objects exist: value types, operations.
    bool check_shape(const FieldInfo& f, const YAML::Node& n, const std::string& file) {
        // check_value reports faults inside lists and events itself and then returns an empty
        // text, so only a grown error list shows that something was wrong.
        size_t before = errors_.size();
        std::string err = check_value(f.kind, f, n, file);
        if (!err.empty()) error_at(file, n, f.name + ": " + err);
        return errors_.size() == before;
    }

    // Reads the value by its kind's rule into a scratch Value that is thrown away; only the
    // verdict counts. Lists call this again for each element with the field's element kind.
    std::string check_value(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const std::string& file) {
        const FieldKindRule& rule = field_kind_rule(kind);
        Value scratch;
        std::string err = rule.read(n, f, scratch);
        // A null has no elements to go through, so the rule's verdict is final.
        if (!err.empty() || n.IsNull()) return err;
        if (rule.shape == FieldShape::list) {
            for (auto e : n) {
                // An element's fault is reported at the element: for a bad third entry in [1, 2,
                // x] the column is that of x, not of the bracket.
                std::string element_err = check_value(f.element, f, e, file);
                if (!element_err.empty()) error_at(file, e, f.name + ": " + element_err);
            }
        } else if (rule.shape == FieldShape::event) {
            for (auto e : n) check_target(e, file);
        }
        return "";
    }

    // Checks that the class and operation exist and that an argument is there exactly when one is
    // needed. The path is left alone, as no object exists yet to look for.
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
        // Both sides say "no argument", once for the operation and once for the target, and must
        // agree. An operation without argument called as play(3) gives true != false, one that
        // needs an argument called as play gives false != true: both are errors. The argument's
        // type is not tested.
        if ((op->arg == ArgKind::none) != t.arg.empty())
            error_at(file, e, t.cls + "." + t.op + " takes " + arg_kind_name(op->arg));
    }

private:
    const ContentRoot& root_;
    SceneDesc& desc_;
    std::vector<LoadError>& errors_;
    // Cache keys of the prefab and level files being expanded, outermost first; empty between the
    // scene's own root objects when no prefab is open.
    std::vector<std::string> prefab_stack_;

    // Each prefab file is read and parsed once per build, however many objects use it (a
    // level places dozens of the same soldier). The parse is only read from afterwards.
    struct PrefabDoc {
        // Points to a string interned in desc_, so positions that refer to it stay valid after the
        // Parser is gone.
        const std::string* file = nullptr;
        std::optional<YAML::Node> object;  // none when the file could not be used
    };
    // An unordered_map keeps its values in place when it grows. load_prefab relies on this: it
    // holds a pointer to one entry while nested prefabs add others.
    std::unordered_map<std::string, PrefabDoc> prefabs_;

    // Null when there is no such file.
    const PrefabDoc* prefab_doc(const std::string& prefab, const std::filesystem::path& path) {
        // Also finds entries of faulty files, so such a file is read, and its faults listed, only
        // once.
        if (auto it = prefabs_.find(prefab); it != prefabs_.end()) return &it->second;
        // A name the file system cannot even look up (too long, say) names no prefab either.
        std::error_code ec;
        // The form with an error code returns false where the other would throw.
        if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
        // The entry is made before the file is read, so each early return below leaves one without
        // an object, which marks the file as unusable.
        PrefabDoc& pd = prefabs_[prefab];
        pd.file = &desc_.intern(path.lexically_normal().string());
        auto doc = yaml::load_file(path, *pd.file, errors_);
        if (!doc || !yaml::check_format(*doc, *pd.file, errors_)) return &pd;
        YAML::Node obj = (*doc)["object"];
        if (!obj) {
            errors_.push_back({*pd.file, 1, 1, "a prefab or level file holds one object: under format:"});
            return &pd;
        }
        // The node shares ownership of the parsed tree, so the tree lives on after doc goes out of
        // scope.
        pd.object.emplace(obj);
        return &pd;
    }
    size_t objects_ = 0;
    size_t instances_ = 0;
    size_t error_count_ = 0;
};

}  // namespace

// True means the text was read to its end, not that it was correct: the caller must look at errors
// as well. After false, desc may be partly filled. Positions in desc keep the address of file, so
// that string must live as long as desc does.
bool parse_scene(const ContentRoot& root, const std::string& text, const std::string& file, SceneDesc& desc,
                 std::vector<LoadError>& errors) {
    auto doc = yaml::parse_text(text, file, errors);
    if (!doc) return false;
    try {
        Parser(root, desc, errors).parse_scene(*doc, file);
    } catch (const Parser::Stop&) {
        return false;  // the reason is the last error
    } catch (const YAML::Exception& e) {
        // Shapes the checks above did not foresee still end as an error, never a crash.
        errors.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
        return false;
    } catch (const std::bad_alloc&) {
        // Gives memory back before the error is added, which itself needs some. clear() alone
        // would keep the vector's buffer, hence shrink_to_fit.
        desc.roots.clear();
        desc.roots.shrink_to_fit();
        errors.push_back({file, 0, 0, "out of memory while reading the scene"});
        return false;
    }
    return true;
}

}  // namespace rb
