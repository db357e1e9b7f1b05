// How the loader reads each kind of reflected field from a scene file: one row per
// FieldKind. The parse checks a value's shape with the row before any object exists; the
// wiring converts it with the same row once the objects do.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>

#include "engine/core/Reflect.h"

namespace rb {

enum class FieldShape {
    plain,      // stands on its own: read() gives the value
    reference,  // a path (or null), resolved once the scene's objects exist
    list,       // a list of the field's element kind
    event,      // a list of operation targets
};

struct FieldKindRule {
    FieldKind kind;
    FieldShape shape;
    // Reads the node into out; returns "" or what is wrong ("expected a number"). For
    // references, out is the path text (or null) still to be resolved.
    std::string (*read)(const YAML::Node& n, const FieldInfo& f, Value& out);
};

const FieldKindRule& field_kind_rule(FieldKind k);

}  // namespace rb
