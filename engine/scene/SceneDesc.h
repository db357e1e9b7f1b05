// The loader's inside: a scene file parsed and checked into a tree of descriptions
// (SceneParse.cpp), which SceneBuild turns into objects and then wires (SceneWire.cpp).
#pragma once

#include <yaml-cpp/yaml.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/scene/ContentRoot.h"

namespace rb {

struct Loc {
    const std::string* file = nullptr;
    int line = 0, col = 0;
};
Loc loc_of(const std::string& file, const YAML::Node& n);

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
    // A level file its scene was asked not to build (SceneBuild's include choice): only the
    // name its include: line gives, inactive and empty.
    bool left_out = false;
    Loc loc;
    // Filled by the build:
    const ObjectDesc* base = nullptr;  // the prefab root that "." refers to, or null
    const ObjectDesc* parent = nullptr;
    GameObject* made = nullptr;
};

struct SceneDesc {
    std::string name;
    std::deque<std::string> files;  // stable storage for Loc::file: a deque never moves its elements
    std::vector<ObjectDesc> roots;
    RenderSettings render;
    std::vector<ObjectDesc*> order;  // pre-order, for the build
    std::vector<std::pair<ObjectDesc*, ComponentDesc*>> wiring;
    // Which level files the scene's include: lines build (empty: all of them).
    std::function<bool(const std::string& level_file)> keep_include;
    // The objects made for left-out level files: a reference below one of them is to content
    // this build does not have, and resolves to nothing without an error.
    std::vector<GameObject*> left_out;

    const std::string& intern(std::string file);  // a file name Loc can point at
};

// Parses a scene's text into desc; every fault goes to errors. What was wrong is left out of
// the tree, so the build can still report bad references in the same pass. False when the
// text could not be read as YAML at all.
bool parse_scene(const ContentRoot& root, const std::string& text, const std::string& file, SceneDesc& desc,
                 std::vector<LoadError>& errors);

// One target of an event: "/Menu#Main_Menu.playLevel(3)" or
// {target: /Menu, class: Main_Menu, op: playLevel, arg: 3}.
struct EventSpec {
    std::string path, cls, op, arg;
    YAML::Node arg_node;
};
// Returns "" or what is wrong with the target's shape.
std::string parse_target(const YAML::Node& e, EventSpec& t);

}  // namespace rb
