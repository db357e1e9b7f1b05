#include "engine/scene/ContentYaml.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <new>
#include <streambuf>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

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

// The flow collections ([ ] and { }) of a raw text: the deepest nesting, and the most entries
// one outermost collection holds. yaml-cpp holds every token of an outermost flow collection
// before it hands out the first, so that length, not the file's, sets the parse's peak
// memory. Only a guard: quotes and comments are told apart well enough to count real files.
struct FlowShape {
    int depth = 0;
    size_t entries = 0;
};

FlowShape flow_shape(const std::string& text) {
    FlowShape out;
    int depth = 0;
    size_t entries = 0;
    char quote = 0, prev = '\n';
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quote) {
            if (quote == '"' && ch == '\\') ++i;
            else if (ch == quote) quote = 0;
            prev = ch;
            continue;
        }
        const bool after_space = prev == ' ' || prev == '\t' || prev == '\n' || prev == '\r';
        if ((ch == '"' || ch == '\'') && (after_space || prev == '[' || prev == '{' || prev == ',' || prev == ':')) {
            quote = ch;
        } else if (ch == '#' && after_space) {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (ch == '[' || ch == '{') {
            out.depth = std::max(out.depth, ++depth);
            ++entries;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            if (--depth == 0) entries = 0;
        } else if (depth > 0 && (ch == ',' || ch == ':')) {
            out.entries = std::max(out.entries, ++entries);
        }
        prev = ch;
    }
    return out;
}
}  // namespace

namespace {

// An input stream over text it does not copy.
struct TextBuf : std::streambuf {
    explicit TextBuf(const std::string& s) {
        char* p = const_cast<char*>(s.data());  // only ever read
        setg(p, p, p + s.size());
    }
};

struct OverBudget {
    YAML::Mark mark;
};

// Counts the nodes of the first document as a reader walking it would meet them: an alias
// counts as the whole of what its anchor holds. Nothing is built, so a file of a few lines
// whose aliases expand to billions of nodes costs only its anchors' sizes to refuse.
class NodeCounter : public YAML::EventHandler {
public:
    explicit NodeCounter(size_t budget) : budget_(budget) {}
    size_t total() const { return total_; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& m, YAML::anchor_t a) override { leaf(m, a); }
    void OnScalar(const YAML::Mark& m, const std::string&, YAML::anchor_t a, const std::string&) override { leaf(m, a); }
    void OnAlias(const YAML::Mark& m, YAML::anchor_t a) override {
        // An alias to a collection still open (it holds itself) counts as one: the readers
        // refuse such a loop by their depth limit.
        add(m, a < sizes_.size() && sizes_[a] ? sizes_[a] : 1);
    }
    void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
        open(m, a);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
        open(m, a);
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        YAML::anchor_t anchor;
        size_t size;
    };
    void add(const YAML::Mark& m, size_t n) {
        total_ += n;
        if (!open_.empty()) open_.back().size += n;
        if (total_ > budget_) throw OverBudget{m};
    }
    void anchor(YAML::anchor_t a, size_t size) {
        if (!a) return;
        if (sizes_.size() <= a) sizes_.resize(a + 1, 0);
        sizes_[a] = size;
    }
    void leaf(const YAML::Mark& m, YAML::anchor_t a) {
        add(m, 1);
        anchor(a, 1);
    }
    void open(const YAML::Mark& m, YAML::anchor_t a) {
        add(m, 1);
        open_.push_back({a, 1});
    }
    void close() {
        Open o = open_.back();
        open_.pop_back();
        anchor(o.anchor, o.size);
        if (!open_.empty()) open_.back().size += o.size - 1;  // its own 1 was added at the start
    }

    size_t budget_;
    size_t total_ = 0;
    std::vector<Open> open_;
    std::vector<size_t> sizes_;  // by anchor
};

}  // namespace

std::optional<YAML::Node> parse_text(const std::string& text, const std::string& file, std::vector<LoadError>& errors,
                                     const TextBounds& bounds) {
    const FlowShape flow = flow_shape(text);
    if (flow.depth > bounds.max_depth) {
        errors.push_back({file, 1, 1, "nesting deeper than " + std::to_string(bounds.max_depth) + " levels"});
        return std::nullopt;
    }
    if (flow.entries > bounds.max_flow_entries) {
        errors.push_back({file, 1, 1, "a [ ] or { } collection of more than " + std::to_string(bounds.max_flow_entries) +
                                          " entries (write a long list one entry a line)"});
        return std::nullopt;
    }
    try {
        // Without an alias each value takes at least one character of the text, so a short
        // text without any cannot go over the budget: the counting pass (a second full scan,
        // half of the time a content file takes to read) is only for the others.
        const bool may_exceed = text.find('*') != std::string::npos || text.size() >= bounds.max_nodes / 2;
        if (may_exceed) {
            TextBuf buf(text);
            std::istream in(&buf);
            YAML::Parser counting(in);
            NodeCounter counter(bounds.max_nodes);
            counting.HandleNextDocument(counter);
        }
        TextBuf buf(text);
        std::istream in(&buf);
        return YAML::Load(in);
    } catch (const OverBudget& o) {
        errors.push_back({file, o.mark.line + 1, o.mark.column + 1,
                          "more than " + std::to_string(bounds.max_nodes) + " YAML values once aliases are expanded"});
    } catch (const YAML::Exception& e) {
        errors.push_back({file, e.mark.line + 1, e.mark.column + 1, e.msg});
    } catch (const std::bad_alloc&) {
        errors.push_back({file, 0, 0, "out of memory while reading the file"});
    }
    return std::nullopt;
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
