/*
 * Loading runs from the settings path through the guarded YAML parse and the format check, then
 * reads the document twice: once for the scene list and once to flatten the sections into key and
 * text pairs. Faults go into the caller's list as they are met, so one load can report several,
 * and any new one means no settings are returned. Lookups afterwards are a plain scan of the
 * pairs.
 */
#include "engine/scene/BuildSettings.h"

#include "engine/scene/ContentYaml.h"

namespace rb {

std::string BuildSettings::get(std::string_view key, std::string_view def) const {
    // Pairs stand in file order and the first match wins, so a key written twice reads as its
    // earlier value.
    for (auto& [k, v] : values)
        if (k == key) return v;
    return std::string(def);
}

namespace {

// Every scalar under a section becomes "section.key"; sections nest.
void read_values(const YAML::Node& n, const std::string& prefix, const std::string& file, BuildSettings& s,
                 std::vector<LoadError>& errors) {
    for (auto kv : n) {
        std::string k = prefix + yaml::key_of(kv.first);
        // For links: {rate: x} the inner call gets the prefix "links." and stores "links.rate". A
        // scalar at the top level, format included, is stored under its bare key.
        if (kv.second.IsMap())
            read_values(kv.second, k + ".", file, s, errors);
        else if (kv.second.IsScalar())
            s.values.emplace_back(k, kv.second.Scalar());
        else if (prefix.empty() && k == "scenes")
            continue;
        else if (!prefix.empty() || k != "format")
            errors.push_back(yaml::error_at(file, kv.second, k + ": expected a text or a section"));
    }
}

std::optional<BuildSettings> read_build_settings(const YAML::Node& doc, const std::string& file,
                                                 std::vector<LoadError>& errors) {
    size_t before = errors.size();
    BuildSettings s;
    YAML::Node scenes = doc["scenes"];
    if (!scenes || !scenes.IsSequence() || scenes.size() == 0) {
        errors.push_back({file, 1, 1, "scenes: expected the list of the build's scenes"});
        return std::nullopt;
    }
    for (auto n : scenes) {
        std::string name;
        if (!yaml::scalar_text(n, name) || name.empty())
            errors.push_back(yaml::error_at(file, n, "expected a scene name"));
        else
            s.scenes.push_back(name);
    }
    read_values(doc, "", file, s, errors);
    // Compared with the count at entry, because the caller's list may already hold faults from
    // other files.
    if (errors.size() != before) return std::nullopt;
    return s;
}

}  // namespace

std::optional<BuildSettings> load_build_settings(const ContentRoot& root, std::vector<LoadError>& errors) {
    const std::string file = root.settings_file().lexically_normal().string();
    auto doc = yaml::load_file(root.settings_file(), file, errors);
    if (!doc || !yaml::check_format(*doc, file, errors)) return std::nullopt;
    try {
        return read_build_settings(*doc, file, errors);
    } catch (const YAML::Exception& e) {
        // The parser's marks count from 0, while LoadError counts from 1.
        errors.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
        return std::nullopt;
    }
}

}  // namespace rb
