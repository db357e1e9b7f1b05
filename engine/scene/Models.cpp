/*
 * Turns model files into triangle meshes and remembers the results. A name goes through find_model
 * or load_model to a YAML text, which build_model hands to ModelBuilder; that writes the parts
 * into one mesh, following included models recursively and simplifying for the wanted detail
 * level. Loaded meshes, failed loads and palettes stay in maps behind one mutex, so a repeated
 * load is answered from memory. That mutex is not recursive: load_model and find_model release it
 * before calling down, while palette_of expects its caller to hold it.
 */
#include "engine/scene/Models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/art/Shapes.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/scene/ContentYaml.h"

namespace rb {

namespace {

// 1,048,576 bytes, for a model file and for the palette alike.
constexpr size_t k_max_model_bytes = 1 << 20;
constexpr int k_max_include_depth = 8;
constexpr size_t k_max_triangles = 200'000;  // one model; far above any part list we write
constexpr size_t k_max_points = 512;         // in an outline or a profile

// What a detail level keeps (Models.h): the most segments round a curve, the least rounding
// or bevel a box keeps (less is a plain box), and the parts it leaves out: those smaller than
// a cube of `least_side` that are nowhere longer than `long_side` (a barrel stays).
struct Detail {
    int round;         // cylinders, cones, lathes
    int quarter;       // rounded boxes, spheres, capsules: segments per quarter round
    float least_edge;  // metres
    float least_side;  // metres
    float long_side;   // metres
    bool keep_volume;  // a box made plain is made as big as it was rounded (each side shorter)
};
// The first level changes next to nothing: with least_side at 0 no part is dropped, and with
// least_edge at 0 no rounding is. In the last row a box whose radius is under 1 m becomes plain,
// and is shrunk to keep its volume.
constexpr Detail k_details[k_model_details] = {
    {128, 32, 0, 0, 0, false},
    {8, 1, 0.02f, 0.025f, 0.025f, false},
    {6, 1, 0.06f, 0.06f, 0.1f, false},
    {4, 1, 1.0f, 0.1f, 0.2f, true}};

// The size of a plain box as big as a rounded one: each side shorter by the same amount, so
// that a level that drops the rounding does not make a limb or a chest read fatter.
Vec3 plain_size(const Vec3& size, float radius, int segments) {
    // The rounded box is built into a scratch mesh just to measure it. Each triangle spans a
    // tetrahedron with the origin whose signed volume is a triple product divided by 6, and over a
    // closed surface these add up to the volume inside.
    ModelMesh rounded;
    art::MeshWriter(rounded, Color{}, art::Placement{}).rounded_box(size, radius, segments);
    double want = 0;
    for (size_t i = 0; i + 2 < rounded.corners.size(); i += 3)
        want += dot(rounded.corners[i], cross(rounded.corners[i + 1], rounded.corners[i + 2]));
    want = std::fabs(want) / 6;
    auto volume = [&](float t) { return static_cast<double>(size.x - t) * (size.y - t) * (size.z - t); };
    float lo = 0, hi = std::min({size.x, size.y, size.z});
    // With an empty side, or a rounded box no smaller than the plain one, there is nothing to take
    // off.
    if (hi <= 0 || volume(0) <= want) return size;
    // Halves the range for t, the length taken off each side; the volume falls as t grows, so lo
    // stays where the box is still too big and hi where it is not. For a unit cube and a wanted
    // volume of 0.9, t settles near 0.0345 and the sides near 0.9655.
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (volume(mid) > want ? lo : hi) = mid;
    }
    return {size.x - lo, size.y - lo, size.z - lo};
}

// Whether the part written from triangle `first` on is too small to keep at this detail.
bool too_small(const ModelMesh& m, size_t first, const Detail& d) {
    // The second test covers a part that wrote no triangles, which has no first corner to start
    // from.
    if (d.least_side <= 0 || first >= m.triangle_count()) return false;
    Vec3 lo = m.corners[first * 3], hi = lo;
    for (size_t i = first * 3; i < m.corners.size(); ++i) {
        const Vec3& p = m.corners[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // A flat part has one side of length 0 and would have no volume at all, so each side counts as
    // at least 1 cm.
    auto side = [](float a, float b) { return std::max(b - a, 0.01f); };
    const Vec3 size{side(lo.x, hi.x), side(lo.y, hi.y), side(lo.z, hi.z)};
    // Both tests must hold. At detail 2 a rod of 0.09 x 0.02 x 0.02 goes: 0.09 is under 0.1, and
    // its volume of 0.000036 is under 0.06 cubed, 0.000216. At 0.12 long it stays, however thin.
    return std::max({size.x, size.y, size.z}) < d.long_side &&
           size.x * size.y * size.z < d.least_side * d.least_side * d.least_side;
}

// The errors are kept with the colours so that they can be repeated to each model that asks for a
// name the palette lacks.
struct Palette {
    std::map<std::string, Color> colors;
    std::vector<LoadError> errors;
};

// A null mesh with errors is a remembered failure, which keeps a broken file from being read again
// on each request.
struct Cached {
    std::shared_ptr<const ModelMesh> mesh;
    std::vector<LoadError> errors;
};

// Guards the four containers below.
std::mutex g_mutex;
std::map<std::string, Cached> g_models;     // by file path
std::map<std::string, Palette> g_palettes;  // by content folder
std::optional<ContentRoot> g_content;       // for find_model
// find_model's answers for g_content by model name, so that a look-up of a model already
// loaded (a soldier's pieces, each time one is built) builds no path and allocates nothing.
// One map per detail level.
std::map<std::string, std::shared_ptr<const ModelMesh>, std::less<>> g_by_name[k_model_details];

// A built model's place in g_models: its file, and the detail level past the first.
std::string cache_key(const std::filesystem::path& file, int detail) {
    // Detail 0 uses the bare path and detail 2 the path followed by "#2", so the levels of one
    // model are cached side by side.
    std::string key = file.string();
    if (detail > 0) key += "#" + std::to_string(detail);
    return key;
}

// The text of a model or palette file; WHY says what kept it from being read.
bool read_text(const std::filesystem::path& p, std::string& out, std::string* why = nullptr) {
    FileRead f = read_file(p, k_max_model_bytes);
    if (!f) {
        if (why) *why = f.message;
        return false;
    }
    out = std::move(f.text);
    return true;
}

using yaml::error_at;
using yaml::parse_vec3;
using yaml::scalar_float;

// A part's colour: opaque [r, g, b] or "#rrggbb" (the palette's names are looked up by the caller).
bool to_rgb(const YAML::Node& n, Color& c) {
    // parse_color also accepts an alpha. A list of four numbers is refused here, while the alpha
    // of an eight-digit "#" text is replaced by 1 below.
    if (n.IsSequence() && n.size() != 3) return false;
    if (!yaml::parse_color(n, c)) return false;
    c.a = 1;
    return true;
}

std::optional<YAML::Node> read_doc(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    auto doc = yaml::parse_text(text, file, errors);
    if (!doc || !yaml::check_format(*doc, file, errors)) return std::nullopt;
    return doc;
}

const Palette& palette_of(const ContentRoot& root) {
    // The caller must hold g_mutex. The returned reference stays good after later insertions,
    // because a std::map does not move its elements and nothing here erases one.
    std::string key = root.dir().string();
    auto it = g_palettes.find(key);
    if (it != g_palettes.end()) return it->second;
    // The entry is made before the file is read, so a missing or faulty palette is remembered too
    // and not tried again.
    Palette& p = g_palettes[key];
    std::filesystem::path path = root.dir() / "palette.yaml";
    std::string file = path.string(), text;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return p;  // no palette: plain colours only
    std::string why;
    if (!read_text(path, text, &why)) {
        p.errors.push_back({file, 0, 0, "cannot read the file: it " + why});
        return p;
    }
    auto doc = read_doc(text, file, p.errors);
    if (!doc) return p;
    YAML::Node colors = (*doc)["colors"];
    if (!colors || !colors.IsMap()) {
        p.errors.push_back({file, 1, 1, "colors: expected a map of name: [r, g, b]"});
        return p;
    }
    for (auto kv : colors) {
        Color c;
        // A bad entry is reported and skipped; the colours around it stay usable.
        if (!kv.first.IsScalar() || !to_rgb(kv.second, c))
            p.errors.push_back(error_at(file, kv.second, "expected name: [r, g, b] or \"#rrggbb\""));
        else
            p.colors[kv.first.Scalar()] = c;
    }
    return p;
}

// One builder serves a model and everything it includes: all of them append to the same mesh and
// the same error list. The stack passed along holds the names of the includes now open.
class ModelBuilder {
public:
    // The level is clamped here because build_model passes on its caller's number unchecked.
    ModelBuilder(const ContentRoot& root, std::vector<LoadError>& errors, int detail)
        : root_(root), errors_(errors), detail_(k_details[std::clamp(detail, 0, k_model_details - 1)]) {}

    bool build(const std::string& text, const std::string& file, ModelMesh& out, const art::Placement& where,
               std::vector<std::string>& stack) {
        auto doc = read_doc(text, file, errors_);
        if (!doc) return false;
        size_t before = errors_.size();
        for (auto kv : *doc) {
            std::string k = kv.first.IsScalar() ? kv.first.Scalar() : "?";
            // An unknown key does not stop the reading, so one run reports the faults in the parts
            // as well.
            if (k != "format" && k != "parts") errors_.push_back(error_at(file, kv.first, "unknown key \"" + k + "\" (expected format, parts)"));
        }
        YAML::Node parts = (*doc)["parts"];
        if (!parts || !parts.IsSequence() || parts.size() == 0) {
            errors_.push_back({file, 1, 1, "parts: expected a list of parts"});
            return false;
        }
        for (auto part : parts) add_part(part, file, out, where, stack);
        // Counts the whole mesh so far, so inside an include the parts already written by the
        // outer model count too.
        if (out.triangle_count() > k_max_triangles) {
            errors_.push_back({file, 1, 1, "the model has over " + std::to_string(k_max_triangles) + " triangles"});
            return false;
        }
        // The error list is shared, so a fault inside an include also makes the outer model fail
        // here.
        return errors_.size() == before;
    }

private:
    void add_part(const YAML::Node& part, const std::string& file, ModelMesh& out, const art::Placement& outer,
                  std::vector<std::string>& stack) {
        if (!part.IsMap()) {
            errors_.push_back(error_at(file, part, "expected a part: {shape: ..., ...} or {model: ...}"));
            return;
        }
        art::Placement here;
        Color color;
        std::string shape, include;
        // All keys are gathered before anything is drawn, because they may stand in any order and
        // the writer needs the colour and placement first.
        for (auto kv : part) {
            std::string k = kv.first.IsScalar() ? kv.first.Scalar() : "?";
            const YAML::Node& v = kv.second;
            if (k == "position") {
                if (!parse_vec3(v, here.position)) errors_.push_back(error_at(file, v, "position: expected [x, y, z]"));
            } else if (k == "rotation") {
                Vec3 e;
                if (!parse_vec3(v, e)) errors_.push_back(error_at(file, v, "rotation: expected Euler degrees [x, y, z]"));
                here.rotation = Quat::euler(e);
            } else if (k == "scale") {
                if (!parse_vec3(v, here.scale)) errors_.push_back(error_at(file, v, "scale: expected [x, y, z]"));
            } else if (k == "color") {
                // An unknown colour drops the whole part at once; its remaining keys are not
                // looked at.
                if (!color_of(v, file, color)) return;
            } else if (k == "shape") {
                if (v.IsScalar()) shape = v.Scalar();
            } else if (k == "model") {
                if (v.IsScalar()) include = v.Scalar();
            } else if (!known_parameter(k)) {
                errors_.push_back(error_at(file, kv.first, "unknown part key \"" + k + "\""));
            }
        }
        // The part's own placement is nested in the one handed down, which is how an include moves
        // as a whole.
        art::Placement where = outer.then(here);
        // model: wins when shape: is given too. The colour is not passed on, so included parts
        // bring their own.
        if (!include.empty()) {
            include_model(include, part["model"], file, out, where, stack);
            return;
        }
        art::MeshWriter w(out, color, where);
        // Remembers where this part begins, so that it can be measured and cut off again at the
        // end.
        const size_t first = out.triangle_count();
        auto num = [&](const char* key, float fallback, float lo, float hi) {
            YAML::Node n = part[key];
            float f = fallback;
            // A missing key gives the fallback silently. A wrong type or a number out of range is
            // reported, and the fallback is then used so that the rest of the part is still
            // checked.
            if (n && (!scalar_float(n, f) || f < lo || f > hi)) {
                errors_.push_back(error_at(file, n, std::string(key) + ": expected a number from " + fmt(lo) + " to " + fmt(hi)));
                f = fallback;
            }
            return f;
        };
        // The number is read as a float and cut to an integer, so segments: 2.7 counts as 2.
        auto segs = [&](int fallback, int lo) { return static_cast<int>(num("segments", static_cast<float>(fallback), static_cast<float>(lo), 32)); };
        // The detail level can lower the count but not raise it. In the same way round turns 12
        // written segments into 6 at detail 2, and leaves 5 at 5.
        auto quarter = [&](int fallback) { return std::min(segs(fallback, 1), detail_.quarter); };
        auto round = [&](int fallback) { return std::min(segs(fallback, 3), std::max(detail_.round, 3)); };
        auto size = [&] {
            Vec3 s{1, 1, 1};
            if (YAML::Node n = part["size"]; n && !parse_vec3(n, s)) errors_.push_back(error_at(file, n, "size: expected [x, y, z]"));
            return s;
        };
        // A box rounded or bevelled by less than the level keeps is drawn plain.
        auto rounded = [&](const Vec3& s, float radius, int written, int segments) {
            // A radius of 0 is a plain box of the full size at every level. Otherwise plain_size
            // gets the segment count as written, not the reduced one, so that it matches the
            // volume of the full-detail shape.
            if (radius <= 0) w.box(s);
            else if (radius < detail_.least_edge) w.box(detail_.keep_volume ? plain_size(s, radius, written) : s);
            else w.rounded_box(s, radius, segments);
        };
        if (shape == "box") w.box(size());
        else if (shape == "rounded_box") {
            // Read once and used twice: as written for the volume, and limited by the detail level
            // for drawing.
            const int written = segs(2, 1);
            rounded(size(), num("radius", 0.05f, 0, 100), written, std::min(written, detail_.quarter));
        }
        else if (shape == "bevel_box") rounded(size(), num("bevel", 0.03f, 0, 100), 1, 1);
        else if (shape == "sphere") w.sphere(num("radius", 0.5f, 0, 100), quarter(2));
        else if (shape == "capsule") w.capsule(num("radius", 0.5f, 0, 100), num("height", 2, 0, 100), quarter(2));
        else if (shape == "cylinder")
            w.cylinder(num("radius", 0.5f, 0, 100), num("height", 1, 0, 100), round(8), num("radius_top", -1, -1, 100));
        else if (shape == "cone") w.cone(num("radius", 0.5f, 0, 100), num("height", 1, 0, 100), round(8));
        else if (shape == "wedge") w.wedge(size());
        else if (shape == "extrude") {
            std::vector<Vec2> pts;
            // extrude runs only on a list that was read whole; when it returns false, the outline
            // itself is reported.
            if (points(part["outline"], file, "outline", pts) && !w.extrude(pts, num("depth", 0.1f, 0, 100)))
                errors_.push_back(error_at(file, part["outline"], "outline: expected a polygon that does not cross itself"));
        } else if (shape == "lathe") {
            std::vector<Vec2> pts;
            if (points(part["profile"], file, "profile", pts)) w.lathe(pts, round(8));
        } else if (shape.empty()) {
            errors_.push_back(error_at(file, part, "a part needs shape: or model:"));
        } else {
            errors_.push_back(error_at(file, part["shape"],
                                       "unknown shape \"" + shape +
                                           "\" (box, rounded_box, bevel_box, sphere, capsule, cylinder, cone, wedge, extrude, lathe)"));
        }
        // Parts of an include returned earlier and were each judged in their own call, so only a
        // single shape is weighed here.
        if (too_small(out, first, detail_)) {
            // Both arrays must shrink together: three corners but one colour for each triangle.
            out.corners.resize(first * 3);
            out.colors.resize(first);
        }
    }

    static std::string fmt(float f) {
        // A stream prints 0.5 where std::to_string would print 0.500000.
        std::ostringstream s;
        s << f;
        return s.str();
    }

    static bool known_parameter(const std::string& k) {
        // One list for all shapes, so a key that belongs to another shape is accepted and simply
        // not read.
        for (const char* p : {"size", "radius", "radius_top", "segments", "bevel", "height", "depth", "outline", "profile"})
            if (k == p) return true;
        return false;
    }

    bool color_of(const YAML::Node& v, const std::string& file, Color& c) {
        // Literal colours come first, so the palette file is not touched until a part uses a name.
        if (to_rgb(v, c)) return true;
        if (v.IsScalar()) {
            const Palette& p = palette_of(root_);
            auto it = p.colors.find(v.Scalar());
            if (it != p.colors.end()) {
                c = it->second;
                return true;
            }
            // The palette's own faults may be why the name is missing, so they are reported ahead
            // of it.
            errors_.insert(errors_.end(), p.errors.begin(), p.errors.end());
            errors_.push_back(error_at(file, v, "color: \"" + v.Scalar() + "\" is not in the palette (palette.yaml)"));
            return false;
        }
        errors_.push_back(error_at(file, v, "color: expected a palette name, [r, g, b] or \"#rrggbb\""));
        return false;
    }

    bool points(const YAML::Node& n, const std::string& file, const char* what, std::vector<Vec2>& out) {
        if (!n || !n.IsSequence() || n.size() < 2 || n.size() > k_max_points) {
            errors_.push_back(error_at(file, n ? n : YAML::Node(), std::string(what) + ": expected a list of [x, y] points"));
            return false;
        }
        for (auto p : n) {
            Vec2 v;
            if (!p.IsSequence() || p.size() != 2 || !scalar_float(p[0], v.x) || !scalar_float(p[1], v.y)) {
                errors_.push_back(error_at(file, p, "expected [x, y]"));
                return false;
            }
            out.push_back(v);
        }
        return true;
    }

    void include_model(const std::string& name, const YAML::Node& at, const std::string& file, ModelMesh& out,
                       const art::Placement& where, std::vector<std::string>& stack) {
        // The stack starts empty, without the outermost model. A model that includes itself is
        // therefore caught on the second round: the first include pushes its name and the next one
        // finds it.
        if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
            errors_.push_back(error_at(file, at, "model \"" + name + "\" includes itself"));
            return;
        }
        // With eight includes open, a ninth inside them is refused.
        if (stack.size() >= static_cast<size_t>(k_max_include_depth)) {
            errors_.push_back(error_at(file, at, "models included deeper than " + std::to_string(k_max_include_depth) + " levels"));
            return;
        }
        std::filesystem::path path = root_.dir() / "models" / (name + ".yaml");
        std::string text;
        // The tests run left to right, so a name with a slash or two dots is refused before any
        // file is opened.
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos || !read_text(path, text)) {
            errors_.push_back(error_at(file, at, "no model \"" + name + "\" (" + path.string() + ")"));
            return;
        }
        stack.push_back(name);
        // Built afresh at each use rather than taken from g_models, since the triangles are
        // written with this placement. The result can be ignored because its faults are already in
        // errors_.
        build(text, path.string(), out, where, stack);
        stack.pop_back();
    }

    const ContentRoot& root_;
    std::vector<LoadError>& errors_;
    const Detail detail_;
};

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

std::shared_ptr<const ModelMesh> build_model(const ContentRoot& root, const std::string& text, const std::string& label,
                                             std::vector<LoadError>& errors, int detail) {
    // Held for the whole build, because a named colour can reach g_palettes. A caller must not
    // hold it already.
    std::lock_guard lock(g_mutex);
    auto mesh = std::make_shared<ModelMesh>();
    std::vector<std::string> stack;
    ModelBuilder b(root, errors, detail);
    // Any fault gives null, even when some parts were built.
    if (!b.build(text, label, *mesh, art::Placement{}, stack)) return nullptr;
    art::update_bounds(*mesh);
    return mesh;
}

std::shared_ptr<const ModelMesh> load_model(const ContentRoot& root, const std::string& name, std::vector<LoadError>& errors,
                                            int detail) {
    detail = std::clamp(detail, 0, k_model_details - 1);
    std::filesystem::path path = root.dir() / "models" / (name + ".yaml");
    std::string key = cache_key(path, detail);
    {
        // The lock covers the look-up alone, as build_model below takes the same mutex. Two
        // threads may therefore build the same model at once; the later one replaces the entry,
        // and a mesh already handed out lives on through its shared_ptr.
        std::lock_guard lock(g_mutex);
        auto it = g_models.find(key);
        if (it != g_models.end()) {
            // A remembered failure repeats its errors to each caller.
            errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
            return it->second.mesh;
        }
    }
    Cached c;
    std::string text;
    if (!valid_name(name)) {
        c.errors.push_back({key, 0, 0, "a model name is letters, digits, _ and -"});
    } else if (std::string why; !read_text(path, text, &why)) {
        c.errors.push_back({key, 0, 0, "cannot read the model file: it " + why});
    } else {
        auto m = build_model(root, text, path.string(), c.errors, detail);
        if (m) {
            // build_model returns a const mesh, so a copy is made to set the name on.
            auto named = std::make_shared<ModelMesh>(*m);
            named->name = name;
            c.mesh = std::move(named);
        }
    }
    std::lock_guard lock(g_mutex);
    auto& slot = g_models[key];
    slot = std::move(c);
    errors.insert(errors.end(), slot.errors.begin(), slot.errors.end());
    return slot.mesh;
}

std::vector<std::string> model_names(const ContentRoot& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (auto& e : std::filesystem::directory_iterator(root.dir() / "models", ec))
        if (e.path().extension() == ".yaml") out.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void set_model_content(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    // These answers are filed by name alone and belong to the old folder. g_models can stay, since
    // its keys contain the path.
    for (auto& by_name : g_by_name) by_name.clear();
    if (dir.empty())
        g_content.reset();
    else
        g_content.emplace(dir);
}

std::shared_ptr<const ModelMesh> find_model(const std::string& name, int detail) {
    detail = std::clamp(detail, 0, k_model_details - 1);
    auto& by_name = g_by_name[detail];
    std::optional<ContentRoot> root;
    {
        std::lock_guard lock(g_mutex);
        if (!g_content) return nullptr;
        // The answer may be null: a model found missing stays missing, even if its file appears
        // later, until set_model_content clears the map.
        if (auto known = by_name.find(name); known != by_name.end()) return known->second;
        // A copy, because g_content may be replaced once the lock is released.
        root = g_content;
        auto it = g_models.find(cache_key(root->dir() / "models" / (name + ".yaml"), detail));
        if (it != g_models.end()) return by_name[name] = it->second.mesh;
    }
    // A content folder without this model (a test fixture, a stripped-down build) is not at
    // fault: the caller keeps its plain look.
    std::shared_ptr<const ModelMesh> m;
    std::error_code ec;
    if (std::filesystem::exists(root->dir() / "models" / (name + ".yaml"), ec)) {
        std::vector<LoadError> errors;
        m = load_model(*root, name, errors, detail);
        for (auto& e : errors) log_error(e.str());  // the first time only: later calls hit the cache above
    }
    std::lock_guard lock(g_mutex);
    // The folder may have been switched during the load; storing the answer then would file the
    // old folder's model under the new one.
    if (g_content && g_content->dir() == root->dir()) by_name[name] = m;
    return m;
}

bool palette_color(const ContentRoot& root, const std::string& name, Color& out) {
    std::lock_guard lock(g_mutex);
    const Palette& p = palette_of(root);
    auto it = p.colors.find(name);
    // An unreadable palette also ends here with false: its errors are not passed on, and out keeps
    // its value.
    if (it == p.colors.end()) return false;
    out = it->second;
    return true;
}

}  // namespace rb
