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
    Wirer(Scene& scene, std::vector<LoadError>& errors) : scene_(scene), errors_(errors) {}

    // Sets every field the description gives the component made for it.
    void wire_component(const ObjectDesc& od, const ComponentDesc& cd);

private:
    void error(const Loc& l, std::string msg);
    GameObject* resolve_path(const std::string& path, const ObjectDesc& at, const Loc& loc);
    GameObject* resolve_relative(const std::string& path, const ObjectDesc& at);
    std::optional<Value> convert(FieldKind kind, const FieldInfo& f, const YAML::Node& n, const ObjectDesc& at,
                                 const Loc& loc);
    Value resolve_reference(const std::string& ref, const ObjectDesc& at, const Loc& loc);
    void wire_event(Event& ev, const YAML::Node& n, const ObjectDesc& at, const Loc& loc);
    std::optional<Value> event_arg(const OpInfo& op, const EventSpec& wire);

    Scene& scene_;
    std::vector<LoadError>& errors_;
};

}  // namespace rb
