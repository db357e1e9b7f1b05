/*
 * Holds the table that maps each field kind to its shape and its reader, together with the readers
 * themselves. A reader takes a YAML node and either fills a Value and returns an empty string, or
 * returns the message to report. References come out as unresolved path text, while lists and
 * events are only checked for being a sequence. The table is indexed directly by the kind, so its
 * row order is checked at compile time.
 */
#include "engine/scene/FieldKinds.h"

#include "engine/scene/ContentYaml.h"

namespace rb {

namespace {

// Reads a plain value with one of the scalar readers; the message when it does not fit.
template <class T, class Stored, bool (*Parse)(const YAML::Node&, T&)>
std::string read_with(const YAML::Node& n, Value& out, const char* expected) {
    // The reader fills a temporary, so a value that fails halfway, such as [1, 2, x] for a vector,
    // leaves out untouched.
    T x{};
    if (!Parse(n, x)) return expected;
    out = Value(static_cast<Stored>(x));
    return "";
}

std::string read_bool(const YAML::Node& n, const FieldInfo&, Value& out) {
    return read_with<bool, bool, yaml::scalar_bool>(n, out, "expected true or false");
}
std::string read_int(const YAML::Node& n, const FieldInfo&, Value& out) {
    return read_with<int, int32_t, yaml::scalar_int>(n, out, "expected a 32-bit integer");
}
std::string read_real(const YAML::Node& n, const FieldInfo&, Value& out) {
    return read_with<float, float, yaml::scalar_float>(n, out, "expected a number");
}
std::string read_vec3(const YAML::Node& n, const FieldInfo&, Value& out) {
    return read_with<Vec3, Vec3, yaml::parse_vec3>(n, out, "expected [x, y, z]");
}
std::string read_color(const YAML::Node& n, const FieldInfo&, Value& out) {
    return read_with<Color, Color, yaml::parse_color>(n, out, "expected [r, g, b] or [r, g, b, a]");
}
std::string read_text(const YAML::Node& n, const FieldInfo&, Value& out) {
    // Quoting makes no difference here: 12 and "12" both give the text 12.
    if (!n.IsScalar()) return "expected a text";
    out = Value(n.Scalar());
    return "";
}

std::string read_enum(const YAML::Node& n, const FieldInfo& f, Value& out) {
    std::string s;
    if (!yaml::scalar_text(n, s)) return "expected a name";
    // Names must match exactly, case included. What is stored is the number paired with the name,
    // as an int32_t.
    for (auto& [name, val] : f.enum_names)
        if (name == s) {
            out = Value(static_cast<int32_t>(val));
            return "";
        }
    // Reached when no name matched; the message lists the accepted ones, as in (one of Left,
    // Right).
    std::string all;
    for (auto& [name, val] : f.enum_names) all += (all.empty() ? "" : ", ") + name;
    return "unknown value \"" + s + "\" (one of " + all + ")";
}

std::string read_reference(const YAML::Node& n, const FieldInfo&, Value& out) {
    // Null is a valid reference to nothing. It has to be tested first, because a null node is not
    // a scalar and would be refused below.
    if (n.IsNull()) {
        out = Value();
        return "";
    }
    std::string s;
    if (!yaml::scalar_text(n, s)) return "expected a reference (a path like /Canvas/Panel)";
    out = Value(std::move(s));
    return "";
}

std::string read_list(const YAML::Node& n, const FieldInfo&, Value&) {
    // A null passes like an empty list. The Value is not written, so the elements have to be read
    // from the node itself.
    return n.IsNull() || n.IsSequence() ? "" : "expected a list";
}

std::string read_event(const YAML::Node& n, const FieldInfo&, Value&) {
    return n.IsNull() || n.IsSequence() ? "" : "expected a list of targets";
}

// In FieldKind's order.
constexpr FieldKindRule k_rules[] = {
    {FieldKind::boolean, FieldShape::plain, read_bool},
    {FieldKind::integer, FieldShape::plain, read_int},
    {FieldKind::real, FieldShape::plain, read_real},
    {FieldKind::text, FieldShape::plain, read_text},
    {FieldKind::vec3, FieldShape::plain, read_vec3},
    {FieldKind::color, FieldShape::plain, read_color},
    {FieldKind::enumeration, FieldShape::plain, read_enum},
    {FieldKind::object, FieldShape::reference, read_reference},
    {FieldKind::component, FieldShape::reference, read_reference},
    {FieldKind::transform, FieldShape::reference, read_reference},
    {FieldKind::list, FieldShape::list, read_list},
    {FieldKind::event, FieldShape::event, read_event},
};
constexpr bool rows_in_order() {
    for (size_t i = 0; i < std::size(k_rules); ++i)
        if (static_cast<size_t>(k_rules[i].kind) != i) return false;
    // The loop proves the order of the rows present; this proves none is missing at the end. It
    // relies on event being the last enumerator, so a kind added after it would escape the check.
    return std::size(k_rules) == static_cast<size_t>(FieldKind::event) + 1;
}
static_assert(rows_in_order(), "one row per field kind, in FieldKind's order");

}  // namespace

const FieldKindRule& field_kind_rule(FieldKind k) {
    // There is no range check: k must be a declared kind, and the static_assert above makes the
    // index land on its row.
    return k_rules[static_cast<size_t>(k)];
}

}  // namespace rb
