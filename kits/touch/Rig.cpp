/*
 * Reads a rig file's YAML into a Rig, layered over the bindings the caller passes in.
 * read_rig_file fetches the text and read_rig_text checks the format and walks the sections, while
 * Reader converts single nodes and notes each mistake with its position. Most mistakes do not stop
 * the walk, so one load can report several. The work is done on a copy, which replaces the
 * caller's rig only if Reader counted no errors.
 */
#include "kits/touch/Rig.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/FileRead.h"
#include "engine/scene/ContentYaml.h"

namespace rb {

namespace {

constexpr int k_format_version = 1;
// The override file is the player's own: a huge or absurdly nested one must fail cleanly
// rather than exhaust memory or the parser's stack.
constexpr size_t k_max_file_size = 1 << 20;
constexpr int k_max_flow_depth = 32;

constexpr std::string_view k_mouse_buttons[] = {"left", "right", "middle", "x1", "x2"};
constexpr std::string_view k_mouse_motion[] = {"x", "y", "wheel"};
constexpr std::string_view k_pad_axes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
// SDL's game-controller names, so the desktop program can pass them on as SDL gives them.
constexpr std::string_view k_pad_buttons[] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};

template <size_t N>
bool one_of(std::string_view s, const std::string_view (&list)[N]) {
    for (auto e : list)
        if (e == s) return true;
    return false;
}

// Converts YAML nodes to rig values. It keeps references to the file name and the error list, so
// both must outlive it. count_ covers only errors added through error(), so entries already in the
// caller's list do not fail this file.
class Reader {
public:
    Reader(const std::string& file, std::vector<LoadError>& errors) : file_(file), errors_(errors) {}

    void error(const YAML::Node& n, const std::string& what) {
        YAML::Mark m = n.Mark();
        // yaml-cpp marks count from 0, while the messages count lines and columns from 1.
        errors_.push_back({file_, m.line + 1, m.column + 1, what});
        ++count_;
    }
    int count() const { return count_; }

    bool name(const YAML::Node& n, std::string& out, const char* what) {
        if (!n.IsScalar() || n.Scalar().empty()) {
            error(n, std::string("expected ") + what);
            return false;
        }
        out = n.Scalar();
        return true;
    }

    bool number(const YAML::Node& n, float& out, const std::string& field) {
        if (n.IsScalar()) {
            const std::string& s = n.Scalar();
            char* end = nullptr;
            double d = std::strtod(s.c_str(), &end);
            // The end check demands that the whole scalar is a number: "1.5" passes, but "3px"
            // stops at the p and is refused, as are nan and inf. On failure `out` keeps its old
            // value, so the field's default stands.
            if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(d) && std::fabs(d) < 1e9) {
                out = static_cast<float>(d);
                return true;
            }
        }
        error(n, field + ": expected a number");
        return false;
    }

    bool boolean(const YAML::Node& n, bool& out, const std::string& field) {
        // Only these two spellings count; "yes", "on" or "True" are reported as errors.
        if (n.IsScalar() && (n.Scalar() == "true" || n.Scalar() == "false")) {
            out = n.Scalar() == "true";
            return true;
        }
        error(n, field + ": expected true or false");
        return false;
    }

    bool vec2(const YAML::Node& n, Vec2& out, const std::string& field) {
        if (!n.IsSequence() || n.size() != 2) {
            error(n, field + ": expected [x, y]");
            return false;
        }
        // If x is bad, y is not looked at, so a pair gives one error at most. If only y is bad, x
        // has already been written; the error count then discards the whole rig.
        return number(n[0], out.x, field) && number(n[1], out.y, field);
    }

    // A list of device controls; a single one may be written without brackets.
    bool controls(const YAML::Node& n, std::vector<std::string>& out, const std::string& field) {
        // Starting empty makes the list replace an earlier binding instead of adding to it. An
        // empty list [] is valid, so an override can leave a name with no controls at all.
        out.clear();
        if (n.IsScalar()) return control(n, out);
        if (!n.IsSequence()) {
            error(n, field + ": expected a list of device controls");
            return false;
        }
        bool ok = true;
        // &= does not short-circuit, so each bad entry in the list gets its own error.
        for (auto e : n) ok &= control(e, out);
        return ok;
    }

    bool control(const YAML::Node& n, std::vector<std::string>& out) {
        if (!n.IsScalar() || device_kind(n.Scalar()) == DeviceKind::unknown) {
            error(n, n.IsScalar() ? "unknown device control \"" + n.Scalar() +
                                        "\" (key:NAME, mouse:left|right|middle|x1|x2|x|y|wheel or pad:NAME)"
                                  : std::string("expected a device control"));
            return false;
        }
        out.push_back(n.Scalar());
        return true;
    }

    void axis(const std::string& name, const YAML::Node& n, RigAxis& a) {
        if (!n.IsMap()) return error(n, "axis \"" + name + "\": expected a map of negative:, positive:, analog: and options");
        for (auto kv : n) {
            // A key that is not a scalar becomes an empty string, which matches no option and ends
            // in the error branch below.
            std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
            const YAML::Node& v = kv.second;
            if (key == "negative") controls(v, a.negative, key);
            else if (key == "positive") controls(v, a.positive, key);
            else if (key == "analog") controls(v, a.analog, key);
            else if (key == "sensitivity" || key == "gravity") {
                float& f = key == "gravity" ? a.gravity : a.sensitivity;
                // These are ramp speeds: at 0 the smoothed value would not move, and below 0 it
                // would not approach its target. The range is tested only if the number was read,
                // so one value does not give two errors.
                if (number(v, f, key) && f <= 0) error(v, key + ": expected a speed above 0");
            } else if (key == "dead") {
                // 1 itself is refused, since a reading of 0.99 would then still count as 0.
                if (number(v, a.dead, key) && (a.dead < 0 || a.dead >= 1)) error(v, "dead: expected a value from 0 up to 1");
            } else if (key == "scale") number(v, a.scale, key);
            else if (key == "snap") boolean(v, a.snap, key);
            else if (key == "invert") boolean(v, a.invert, key);
            else error(kv.first, "axis \"" + name + "\" has no option \"" + key + "\"");
        }
    }

    void touch_control(const YAML::Node& n, TouchControl& c) {
        if (!n.IsMap()) return error(n, "touch: expected a control (a map with stick:, swipe:, button: or key:)");
        // Counts the kind-setting fields. With both button: and key: it reaches 2, with only
        // label: it stays 0, and either is an error. A kind whose name is bad still counts, so it
        // is not reported a second time here.
        int kinds = 0;
        for (auto kv : n) {
            std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
            const YAML::Node& v = kv.second;
            if (key == "stick" || key == "swipe") {
                ++kinds;
                c.kind = key == "stick" ? TouchControl::Kind::stick : TouchControl::Kind::swipe;
                if (!v.IsSequence() || v.size() != 2) error(v, key + ": expected [X axis, Y axis]");
                else if (name(v[0], c.x, "an axis name")) name(v[1], c.y, "an axis name");
            } else if (key == "button" || key == "key") {
                ++kinds;
                c.kind = key == "button" ? TouchControl::Kind::button : TouchControl::Kind::key;
                name(v, c.name, key == "button" ? "a button name" : "a key name");
            } else if (key == "label") {
                if (v.IsScalar()) c.label = v.Scalar();
                else error(v, "label: expected a text");
            } else if (key == "anchor") vec2(v, c.anchor, key);
            else if (key == "position") vec2(v, c.position, key);
            else if (key == "size") {
                if (vec2(v, c.size, key) && (c.size.x <= 0 || c.size.y <= 0)) error(v, "size: expected a width and height above 0");
            } else error(kv.first, "a touch control has no field \"" + key + "\"");
        }
        if (kinds != 1) error(n, "a touch control needs exactly one of stick:, swipe:, button: or key:");
    }

    // The names a touch control feeds must be the rig's, or the control would do nothing.
    void check_touch(const YAML::Node& list, const Rig& rig) {
        // Pairs the YAML entries with rig.touch by position, which gives errors a place in the
        // file. It relies on read_rig_text adding one control per entry, even for a malformed one.
        size_t i = 0;
        for (auto n : list) {
            if (i >= rig.touch.size()) break;
            const TouchControl& c = rig.touch[i++];
            auto axis = [&](const std::string& a) {
                // An empty name was already reported while reading the control, so it is skipped
                // here.
                if (!a.empty() && !rig.axes.count(a)) error(n, "touch control feeds \"" + a + "\", which is not an axis of the rig");
            };
            // Controls of kind key are not checked: TouchInput makes a key's entry when it is
            // first fed, so the rig need not list it.
            if (c.kind == TouchControl::Kind::stick || c.kind == TouchControl::Kind::swipe) {
                axis(c.x);
                axis(c.y);
            } else if (c.kind == TouchControl::Kind::button && !c.name.empty() && !rig.buttons.count(c.name)) {
                error(n, "touch control feeds \"" + c.name + "\", which is not a button of the rig");
            }
        }
    }

private:
    const std::string& file_;
    std::vector<LoadError>& errors_;
    int count_ = 0;
};

}  // namespace

// Also serves as the test of whether a control name is valid. "mouse:left" is digital,
// "mouse:wheel" delta and "pad:leftx" analog, while "pad:foo" matches neither pad list and is
// unknown. Any non-empty name after "key:" is accepted, so a misspelt key is not caught here. Case
// matters.
DeviceKind device_kind(std::string_view c) {
    if (c.starts_with("key:")) return c.size() > 4 ? DeviceKind::digital : DeviceKind::unknown;
    if (c.starts_with("mouse:")) {
        c.remove_prefix(6);
        if (one_of(c, k_mouse_buttons)) return DeviceKind::digital;
        if (one_of(c, k_mouse_motion)) return DeviceKind::delta;
        return DeviceKind::unknown;
    }
    if (c.starts_with("pad:")) {
        c.remove_prefix(4);
        if (one_of(c, k_pad_buttons)) return DeviceKind::digital;
        if (one_of(c, k_pad_axes)) return DeviceKind::analog;
    }
    return DeviceKind::unknown;
}

bool read_rig_text(const std::string& text, const std::string& file, Rig& rig, std::vector<LoadError>& errors) {
    if (text.size() > k_max_file_size) {
        errors.push_back({file, 0, 0, "the file is larger than " + std::to_string(k_max_file_size) + " bytes"});
        return false;
    }
    yaml::TextBounds bounds;
    bounds.max_depth = k_max_flow_depth;
    auto parsed = yaml::parse_text(text, file, errors, bounds);
    if (!parsed) return false;
    YAML::Node doc = *parsed;
    Reader r(file, errors);
    if (!doc.IsMap()) {
        errors.push_back({file, 1, 1, "expected a map with format: and axes:, buttons:, keys: or touch:"});
        return false;
    }
    const YAML::Node& cdoc = doc;  // const look-ups never add to the document
    YAML::Node format = cdoc["format"];
    if (!format) {
        errors.push_back({file, 1, 1, "format: missing (this is format 1)"});
        return false;
    }
    // Compared as text, so "1.0" is refused although it is the same number.
    if (!format.IsScalar() || format.Scalar() != std::to_string(k_format_version)) {
        r.error(format, "format: expected 1, the only rig format there is");
        return false;
    }

    // Starting from the caller's rig is what lets an override file list only the names it changes.
    Rig out = rig;
    // The touch list is kept for a check after the loop, since the axes and buttons it names may
    // come later in the file. The two maps remember what this file itself listed, which `out`
    // cannot tell once a later section has erased a name.
    YAML::Node touch_list;
    NameMap<YAML::Node> file_axes, file_buttons;
    for (auto section : cdoc) {
        std::string key = section.first.IsScalar() ? section.first.Scalar() : std::string();
        const YAML::Node& body = section.second;
        if (key == "format") continue;
        if (key == "touch") {
            if (!body.IsSequence()) {
                r.error(body, "touch: expected a list of on-screen controls");
                continue;
            }
            touch_list = body;
            out.touch.clear();
            // The control is added before it is read, so a bad entry still takes its place and
            // check_touch's pairing holds.
            for (auto n : body) r.touch_control(n, out.touch.emplace_back());
            continue;
        }
        if (key != "axes" && key != "buttons" && key != "keys") {
            r.error(section.first, "unknown section \"" + key + "\" (axes, buttons, keys, touch)");
            continue;
        }
        if (!body.IsMap()) {
            r.error(body, key + ": expected a map of names");
            continue;
        }
        for (auto kv : body) {
            std::string name;
            if (!r.name(kv.first, name, "a name")) continue;
            if (key == "axes") {
                // A fresh RigAxis, not the earlier one: an override that gives an axis only
                // invert: true also drops its earlier controls and returns its speeds to the
                // defaults.
                RigAxis a;
                r.axis(name, kv.second, a);
                out.axes[name] = std::move(a);
                // A name is kept as either an axis or a button, so a later file can turn one into
                // the other without leaving the old binding behind.
                out.buttons.erase(name);
                file_axes.emplace(name, kv.first);
            } else if (key == "buttons") {
                r.controls(kv.second, out.buttons[name], name);
                out.axes.erase(name);
                file_buttons.emplace(name, kv.first);
            } else {
                // Keys are a separate set of names, so nothing is erased from axes or buttons
                // here.
                r.controls(kv.second, out.keys[name], name);
            }
        }
    }
    // A name listed both ways in one file is a mistake; across files the later one wins.
    for (auto& [name, node] : file_buttons)
        if (file_axes.count(name)) r.error(node, "\"" + name + "\" is both an axis and a button");
    // Checked against the merged rig, so a touch control may feed an axis or button that only the
    // earlier file defines.
    if (touch_list) r.check_touch(touch_list, out);
    if (r.count() > 0) return false;
    rig = std::move(out);
    return true;
}

bool read_rig_file(const std::string& path, Rig& rig, std::vector<LoadError>& errors, bool optional) {
    std::error_code ec;
    // A missing optional file is a success that leaves `rig` as it was. The status test after the
    // read covers a file that disappears between this look and the read.
    if (optional && !std::filesystem::exists(path, ec)) return true;
    FileRead f = read_file(path, k_max_file_size);
    if (f.status == ReadStatus::missing && optional) return true;
    if (!f) {
        errors.push_back({path, 0, 0, "cannot read the rig file: it " + f.message});
        return false;
    }
    return read_rig_text(f.text, path, rig, errors);
}

}  // namespace rb
