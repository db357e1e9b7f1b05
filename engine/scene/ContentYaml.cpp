#include "engine/scene/ContentYaml.h"

#include <charconv>
#include <cmath>

#include "engine/core/FileRead.h"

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

namespace yaml {

namespace {
constexpr int k_max_flow_depth = 128;  // [ { nesting in the raw text

// The deepest [ { nesting outside quotes. Comments can hold brackets too; the count is only
// a guard, so an over-count inside a comment merely errs on the safe side.
int flow_depth(const std::string& text) {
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
        }
    }
    return max_depth;
}
}  // namespace

std::optional<YAML::Node> parse_text(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    if (flow_depth(text) > k_max_flow_depth) {
        errors.push_back({file, 1, 1, "nesting deeper than " + std::to_string(k_max_flow_depth) + " levels"});
        return std::nullopt;
    }
    try {
        return YAML::Load(text);
    } catch (const YAML::Exception& e) {
        errors.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
        return std::nullopt;
    }
}

std::optional<YAML::Node> load_file(const std::filesystem::path& path, const std::string& file,
                                    std::vector<LoadError>& errors) {
    FileRead f = read_file(path, k_max_content_file);
    if (!f) {
        errors.push_back({file, 0, 0, f.status == ReadStatus::missing ? "cannot read the file (it does not exist)"
                                                                      : "cannot read the file: it " + f.message});
        return std::nullopt;
    }
    return parse_text(f.text, file, errors);
}

bool check_format(const YAML::Node& doc, const std::string& file, std::vector<LoadError>& errors) {
    if (!doc.IsMap()) {
        errors.push_back({file, 1, 1, "expected a map with format: and objects:"});
        return false;
    }
    YAML::Node f = doc["format"];
    if (!f) {
        errors.push_back({file, 1, 1, "missing format: " + std::to_string(k_format_version)});
        return false;
    }
    int v = 0;
    if (!scalar_int(f, v) || v != k_format_version) {
        errors.push_back(error_at(file, f, "unsupported format (this build reads format " + std::to_string(k_format_version) + ")"));
        return false;
    }
    return true;
}

LoadError error_at(const std::string& file, const YAML::Node& n, std::string message) {
    YAML::Mark m = n.Mark();
    return {file, m.line + 1, m.column + 1, std::move(message)};
}

std::string key_of(const YAML::Node& k) { return k.IsScalar() ? k.Scalar() : std::string("?"); }

bool scalar_text(const YAML::Node& n, std::string& out) {
    if (!n.IsScalar()) return false;
    out = n.Scalar();
    return true;
}

bool scalar_bool(const YAML::Node& n, bool& out) {
    if (!n.IsScalar()) return false;
    const std::string& s = n.Scalar();
    if (s == "true") out = true;
    else if (s == "false") out = false;
    else return false;
    return true;
}

bool scalar_int(const YAML::Node& n, int& out) {
    if (!n.IsScalar() || n.Tag() == "!") return false;  // a quoted scalar is text
    const std::string& s = n.Scalar();
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool scalar_float(const YAML::Node& n, float& out) {
    if (!n.IsScalar() || n.Tag() == "!") return false;
    const std::string& s = n.Scalar();
    if (s.empty()) return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
    out = static_cast<float>(d);
    return true;
}

bool parse_vec2(const YAML::Node& n, Vec2& v) {
    if (!n.IsSequence() || n.size() != 2) return false;
    return scalar_float(n[0], v.x) && scalar_float(n[1], v.y);
}

bool parse_vec3(const YAML::Node& n, Vec3& v) {
    if (!n.IsSequence() || n.size() != 3) return false;
    return scalar_float(n[0], v.x) && scalar_float(n[1], v.y) && scalar_float(n[2], v.z);
}

bool parse_color(const YAML::Node& n, Color& c) {
    if (n.IsScalar()) {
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

}  // namespace yaml
}  // namespace rb
