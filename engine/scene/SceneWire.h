// The loader's second half: once a scene's objects exist, sets each component's fields from
// its description, resolving references and event targets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneDesc.h"

namespace rb {

class Wirer {
public:
    // left_out: the objects standing in for level files the build left out (SceneDesc).
    Wirer(Scene& scene, std::vector<LoadError>& errors, const std::vector<GameObject*>* left_out = nullptr)
        : scene_(scene), errors_(errors), left_out_(left_out) {}

    // Sets every field the description gives the component made for it.
    void wire_component(const ObjectDesc& od, const ComponentDesc& cd);

private:
    void error(const Loc& l, std::string msg);
    GameObject* resolve_path(const std::string& path, const ObjectDesc& at, const Loc& loc);
    GameObject* resolve_relative(const std::string& path, const ObjectDesc& at);
    bool in_left_out(const std::string& path) const;
    bool is_left_out(const GameObject* o) const;
    std::optional<Value> convert(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const ObjectDesc& at,
                                 const Loc& loc);
    Value resolve_reference(const std::string& ref, const ObjectDesc& at, const Loc& loc);
    void wire_event(Event& ev, const YAML::Node& n, const ObjectDesc& at, const Loc& loc);
    std::optional<Value> event_arg(const OpInfo& op, const EventSpec& wire);

    Scene& scene_;
    std::vector<LoadError>& errors_;
    const std::vector<GameObject*>* left_out_;
};

}  // namespace rb
