// Reading the YAML of content files (scenes, prefabs, settings): a guarded parse, the
// format: check every file starts with, and the scalar shapes the loader accepts.
#pragma once

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/ContentRoot.h"

namespace rb::yaml {

constexpr int k_format_version = 1;

// What one YAML text may hold: flow nesting ([ { in the raw text; yaml-cpp guards its own
// block nesting), the length of a flow collection, and values, counted with every alias expanded as a reader walking the
// document meets them. Both are checked before a node is built.
struct TextBounds {
    int max_depth = 128;
    size_t max_nodes = 1'000'000;
    size_t max_flow_entries = 100'000;  // in one outermost [ ] or { } (yaml-cpp reads it whole first)
};

// Parses TEXT's first document within BOUNDS. Null after a fault (added to ERRORS, running out
// of memory included).
std::optional<YAML::Node> parse_text(const std::string& text, const std::string& file, std::vector<LoadError>& errors,
                                     const TextBounds& bounds = {});
std::optional<YAML::Node> load_file(const std::filesystem::path& path, const std::string& file,
                                    std::vector<LoadError>& errors);
// The document is a map whose format: this build reads.
bool check_format(const YAML::Node& doc, const std::string& file, std::vector<LoadError>& errors);

LoadError error_at(const std::string& file, const YAML::Node& n, std::string message);

// A map key as text; keys that are themselves lists or maps read as "?" and are reported
// as unknown by whoever reads them.
std::string key_of(const YAML::Node& k);

bool scalar_text(const YAML::Node& n, std::string& out);
bool scalar_bool(const YAML::Node& n, bool& out);   // true / false only
bool scalar_int(const YAML::Node& n, int& out);     // a 32-bit integer, not quoted
bool scalar_float(const YAML::Node& n, float& out); // finite, not quoted
bool parse_vec2(const YAML::Node& n, Vec2& v);
bool parse_vec3(const YAML::Node& n, Vec3& v);
bool parse_color(const YAML::Node& n, Color& c);    // [r, g, b], [r, g, b, a], "#rrggbb", "#rrggbbaa"

}  // namespace rb::yaml
