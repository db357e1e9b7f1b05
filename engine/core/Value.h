// Field values as the scene loader, the copier and the scenario runner see them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Id.h"
#include "engine/core/Math.h"

namespace rb {

struct ObjectValue {
    Id id;
    friend bool operator==(const ObjectValue&, const ObjectValue&) = default;
};
struct ComponentValue {
    Id id;
    friend bool operator==(const ComponentValue&, const ComponentValue&) = default;
};

struct Value;
using ValueList = std::vector<Value>;

struct Value {
    std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Color, ObjectValue,
                 ComponentValue, ValueList>
        v;

    Value() = default;
    template <class T>
    Value(T x) : v(std::move(x)) {}  // NOLINT: values convert freely

    template <class T>
    bool is() const { return std::holds_alternative<T>(v); }
    template <class T>
    const T& as() const { return std::get<T>(v); }
    bool empty() const { return is<std::monostate>(); }
    friend bool operator==(const Value&, const Value&) = default;
};

// Shown as the scenario runner and log lines spell values.
std::string to_string(const Value& v);

}  // namespace rb
