#include "kits/touch/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <unordered_map>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/touch/MenuNav.h"
#include "kits/touch/Journal.h"
#include "kits/touch/Rig.h"

namespace rb {

namespace {

// The kit's named entries (devices, buttons, keys, axes). The player's controls are looked up
// by name dozens of times a frame, so a hash index answers look-ups, and begin_frame walks a
// flat list; walks that must go in name order (the journal's) use the map. Entries are never
// removed, and a map node stays where it is, so the index and the list point into the nodes.
// Moves whenever an entry is added to any of the kit's name lists, or they are reset: what a
// TouchName found stays right until then.
uint64_t g_names_revision = 1;

template <class T>
class Entries {
public:
    Entries() = default;
    Entries(Entries&&) noexcept = default;
    Entries& operator=(Entries&&) noexcept = default;
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    T* find(std::string_view name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : it->second;
    }
    // The entry of that name, made (value-initialised) when there is none.
    T& operator[](std::string_view name) {
        if (T* t = find(name)) return *t;
        auto [it, added] = map_.emplace(std::string(name), T{});
        ++g_names_revision;
        index_.emplace(it->first, &it->second);
        list_.push_back(&it->second);
        return it->second;
    }
    // Name order.
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }
    // Every entry, in the order they were made.
    const std::vector<T*>& list() const { return list_; }

private:
    NameMap<T> map_;
    std::unordered_map<std::string_view, T*> index_;
    std::vector<T*> list_;
};

// Feeds land in `value` (and `tapped`) at any time; begin_frame() turns them into the frame's
// state, so every query within one frame agrees.
struct Device {
    DeviceKind kind = DeviceKind::unknown;
    float value = 0;      // the latest value; motion: summed since the last frame
    bool tapped = false;  // went down since the last frame, even if already let go
    float now = 0;        // this frame's value
    bool held = false;
    bool down = false;
};

// A button or a key: held while any of its sources holds it.
struct Digital {
    bool direct = false;  // feed_button / feed_key
    bool direct_tap = false;
    std::vector<const Device*> sources;
    bool held = false, down = false, up = false;
};

struct Axis {
    const RigAxis* options = nullptr;  // null: a name the rig does not list, fed directly
    std::vector<const Device*> negative, positive, analog;
    float direct = 0;  // feed_axis
    float smoothed = 0, value = 0, raw = 0;
};

// What the journal last saw of the input path's result, so that it records changes only.
struct Seen {
    NameMap<int> buttons, keys;
    NameMap<std::pair<float, float>> axes;
    Vec2 pointer;
    bool any_down = false;
};

struct State {
    Seen seen;
    Rig rig;
    Entries<Device> devices;
    Entries<Digital> buttons, keys;
    Entries<Axis> axes;
    Vec2 pointer, fed_pointer;
    bool any_down = false;
    bool cursor_locked = false, cursor_visible = true;
    bool controls_shown = false;
    std::string rig_file, user_file;  // of the last load_rig
};

State& state() {
    static State s;
    return s;
}

const RigAxis k_default_axis;

Device* device(std::string_view control) {
    State& s = state();
    if (Device* d = s.devices.find(control)) return d;
    DeviceKind kind = device_kind(control);
    if (kind == DeviceKind::unknown) return nullptr;
    Device& d = s.devices[control];
    d.kind = kind;
    return &d;
}

std::vector<const Device*> devices_of(const std::vector<std::string>& controls) {
    std::vector<const Device*> out;
    for (auto& c : controls)
        if (Device* d = device(c)) out.push_back(d);
    return out;
}

void bind_key(const std::string& name, Digital& k) {
    State& s = state();
    k.sources.clear();
    if (Device* d = device("key:" + name)) k.sources.push_back(d);
    if (auto it = s.rig.keys.find(name); it != s.rig.keys.end())
        for (const Device* d : devices_of(it->second)) k.sources.push_back(d);
}

// Every key has an entry as soon as anything feeds it, so get_key works for any key.
Digital& key_entry(std::string_view name) {
    State& s = state();
    if (Digital* k = s.keys.find(name)) return *k;
    Digital& k = s.keys[name];
    bind_key(std::string(name), k);
    return k;
}

// Points every name at its devices after the rig changed. Held states are kept, so a
// control held across a reload is not reported as pressed again.
void rebind() {
    State& s = state();
    for (auto& [name, b] : s.buttons) b.sources.clear();
    for (auto& [name, controls] : s.rig.buttons) s.buttons[name].sources = devices_of(controls);
    for (auto& [name, a] : s.axes) {
        a.options = nullptr;
        a.negative.clear();
        a.positive.clear();
        a.analog.clear();
    }
    for (auto& [name, r] : s.rig.axes) {
        Axis& a = s.axes[name];
        a.options = &r;
        a.negative = devices_of(r.negative);
        a.positive = devices_of(r.positive);
        a.analog = devices_of(r.analog);
    }
    for (auto& [name, controls] : s.rig.keys) key_entry(name);
    for (auto& [name, k] : s.keys) bind_key(name, k);
}

void update(Digital& b, bool& any_down) {
    bool held = b.direct || b.direct_tap;
    for (const Device* d : b.sources) held |= d->held;
    b.direct_tap = false;
    b.down = held && !b.held;
    b.up = !held && b.held;
    b.held = held;
    any_down |= b.down;
}

float larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

void update(Axis& a, float dt) {
    const RigAxis& o = a.options ? *a.options : k_default_axis;
    float sign = o.invert ? -1.0f : 1.0f;
    auto any_held = [](const std::vector<const Device*>& list) {
        for (const Device* d : list)
            if (d->held) return true;
        return false;
    };
    float digital = sign * ((any_held(a.positive) ? 1.0f : 0.0f) - (any_held(a.negative) ? 1.0f : 0.0f));
    float analog = 0;
    for (const Device* d : a.analog) {
        float v = d->now * o.scale;
        if (std::fabs(v) < o.dead) v = 0;
        analog = larger(analog, sign * v);
    }
    // Keys give only -1, 0 or 1, so their value ramps like a stick pushed by hand.
    if (digital != 0) {
        if (o.snap && a.smoothed * digital < 0) a.smoothed = 0;
        a.smoothed = move_towards(a.smoothed, digital, o.sensitivity * dt);
    } else {
        a.smoothed = move_towards(a.smoothed, 0, o.gravity * dt);
    }
    a.raw = larger(larger(digital, analog), a.direct);
    a.value = larger(larger(a.smoothed, analog), a.direct);
}

template <class T>
const T* find(const Entries<T>& entries, std::string_view name) {
    return entries.find(name);
}

}  // namespace

float TouchInput::get_axis(std::string_view name) {
    auto* a = find(state().axes, name);
    return a ? a->value : 0;
}
float TouchInput::get_axis_raw(std::string_view name) {
    auto* a = find(state().axes, name);
    return a ? a->raw : 0;
}
namespace {

template <class T>
const T* found(const Entries<T>& entries, const TouchName& n) {
    constexpr int list = std::is_same_v<T, Axis> ? 2 : 1;
    if (n.revision_ != g_names_revision || n.list_ != list) {
        n.entry_ = entries.find(n.name_);
        n.revision_ = g_names_revision;
        n.list_ = list;
    }
    return static_cast<const T*>(n.entry_);
}

}  // namespace

float TouchInput::get_axis(const TouchName& name) {
    auto* a = found(state().axes, name);
    return a ? a->value : 0;
}
float TouchInput::get_axis_raw(const TouchName& name) {
    auto* a = found(state().axes, name);
    return a ? a->raw : 0;
}
bool TouchInput::get_button(const TouchName& name) {
    auto* b = found(state().buttons, name);
    return b && b->held;
}
bool TouchInput::get_button_down(const TouchName& name) {
    auto* b = found(state().buttons, name);
    return b && b->down;
}
bool TouchInput::get_button_up(const TouchName& name) {
    auto* b = found(state().buttons, name);
    return b && b->up;
}

bool TouchInput::get_button(std::string_view name) {
    auto* b = find(state().buttons, name);
    return b && b->held;
}
bool TouchInput::get_button_down(std::string_view name) {
    auto* b = find(state().buttons, name);
    return b && b->down;
}
bool TouchInput::get_button_up(std::string_view name) {
    auto* b = find(state().buttons, name);
    return b && b->up;
}
bool TouchInput::get_key(std::string_view key) {
    auto* k = find(state().keys, key);
    return k && k->held;
}
bool TouchInput::get_key_down(std::string_view key) {
    auto* k = find(state().keys, key);
    return k && k->down;
}
bool TouchInput::any_key_down() { return state().any_down; }
Vec2 TouchInput::pointer_position() { return state().pointer; }
void TouchInput::set_cursor_locked(bool locked) { state().cursor_locked = locked; }
bool TouchInput::cursor_locked() { return state().cursor_locked; }
void TouchInput::set_cursor_visible(bool visible) { state().cursor_visible = visible; }
bool TouchInput::cursor_visible() { return state().cursor_visible; }

void TouchInput::feed_button(std::string_view name, bool held) {
    State& s = state();
    Digital& b = s.buttons[name];
    if (held && !b.direct) b.direct_tap = true;
    b.direct = held;
}

void TouchInput::feed_key(std::string_view key, bool held) {
    Digital& k = key_entry(key);
    if (held && !k.direct) k.direct_tap = true;
    k.direct = held;
}

void TouchInput::feed_axis(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    State& s = state();
    s.axes[name].direct = value;
}

void TouchInput::feed_pointer(Vec2 pos) { state().fed_pointer = pos; }

void TouchInput::feed_device(std::string_view control, float value) {
    if (!std::isfinite(value)) return;
    Device* d = device(control);
    if (!d) return;
    if (d->kind == DeviceKind::delta) {
        d->value += value;
    } else {
        if (value >= 0.5f && d->value < 0.5f) d->tapped = true;
        d->value = value;
    }
    if (control.starts_with("key:")) key_entry(control.substr(4));
}

bool TouchInput::load_rig(const std::string& rig_file, const std::string& user_file) {
    state().rig_file = rig_file;
    state().user_file = user_file;
    std::vector<LoadError> errors;
    Rig rig;
    bool ok = read_rig_file(rig_file, rig, errors);
    // A bad override leaves the shipped rig in force: a broken personal file must never
    // leave the player without controls.
    if (ok && !user_file.empty() && !read_rig_file(user_file, rig, errors, true)) {
        for (auto& e : errors) log_error(e.str());
        log_error("the rig overrides in " + user_file + " were not applied");
        state().rig = std::move(rig);
        rebind();
        return false;
    }
    for (auto& e : errors) log_error(e.str());
    if (!ok) return false;
    state().rig = std::move(rig);
    rebind();
    return true;
}

bool TouchInput::rig_has(std::string_view name) {
    const Rig& r = state().rig;
    return r.axes.count(name) || r.buttons.count(name);
}

const std::vector<TouchControl>& TouchInput::touch_controls() { return state().rig.touch; }

namespace {

int flags_of(const Digital& d) { return (d.held ? 1 : 0) | (d.down ? 2 : 0) | (d.up ? 4 : 0); }

void set_flags(Digital& d, int f) {
    d.held = f & 1;
    d.down = f & 2;
    d.up = f & 4;
}

// Recording: every name whose state differs from what the journal saw last.
void journal_changes(State& s) {
    Seen& seen = s.seen;
    auto digital = [](const Entries<Digital>& now, NameMap<int>& was, JournalEvent::Kind kind) {
        for (auto& [name, d] : now) {
            int f = flags_of(d);
            auto it = was.find(name);
            if (it != was.end() ? it->second == f : f == 0) continue;
            was[name] = f;
            Journal::note(JournalEvent::make(kind, name, 0, 0, f));
        }
    };
    digital(s.buttons, seen.buttons, JournalEvent::button);
    digital(s.keys, seen.keys, JournalEvent::key);
    for (auto& [name, a] : s.axes) {
        std::pair<float, float> v{a.value, a.raw};
        auto it = seen.axes.find(name);
        if (it != seen.axes.end() ? it->second == v : (v.first == 0 && v.second == 0)) continue;
        seen.axes[name] = v;
        Journal::note(JournalEvent::make(JournalEvent::axis, name, v.first, v.second));
    }
    if (s.pointer.x != seen.pointer.x || s.pointer.y != seen.pointer.y) {
        seen.pointer = s.pointer;
        Journal::note(JournalEvent::make(JournalEvent::pointer, {}, s.pointer.x, s.pointer.y));
    }
    if (s.any_down != seen.any_down) {
        seen.any_down = s.any_down;
        Journal::note(JournalEvent::make(JournalEvent::any_down, {}, 0, 0, s.any_down ? 1 : 0));
    }
}

// Replaying: the recorded changes are the frame's input; the devices are not read.
void replay_changes(State& s, const std::vector<JournalEvent>& input) {
    for (auto& e : input) {
        switch (e.kind) {
            case JournalEvent::button: set_flags(s.buttons[e.name], e.flags); break;
            case JournalEvent::key: set_flags(s.keys[e.name], e.flags); break;
            case JournalEvent::axis: {
                Axis& a = s.axes[e.name];
                a.value = e.x;
                a.raw = e.y;
                break;
            }
            case JournalEvent::pointer: s.pointer = {e.x, e.y}; break;
            case JournalEvent::any_down: s.any_down = e.flags != 0; break;
            default: break;
        }
    }
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> TouchInput::button_bindings() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& [name, controls] : state().rig.buttons) out.emplace_back(name, controls);
    return out;
}

namespace {

// Which controls a new binding replaces: the keyboard and mouse together, or the pad.
bool same_device(std::string_view a, std::string_view b) {
    return a.starts_with("pad:") == b.starts_with("pad:");
}

}  // namespace


bool TouchInput::bind_button(std::string_view name, const std::string& control) {
    State& s = state();
    auto it = s.rig.buttons.find(name);
    if (it == s.rig.buttons.end() || device_kind(control) != DeviceKind::digital) return false;
    std::vector<std::string>& controls = it->second;
    std::erase_if(controls, [&](const std::string& c) { return same_device(c, control); });
    controls.push_back(control);
    rebind();
    return true;
}

std::vector<std::string> TouchInput::conflicts(std::string_view name) {
    std::vector<std::string> out;
    const State& s = state();
    auto it = s.rig.buttons.find(name);
    if (it == s.rig.buttons.end()) return out;
    for (const auto& [other, controls] : s.rig.buttons) {
        if (other == name) continue;
        for (const std::string& c : controls)
            if (std::find(it->second.begin(), it->second.end(), c) != it->second.end()) {
                out.push_back(other);
                break;
            }
    }
    return out;
}

bool TouchInput::save_bindings() {
    State& s = state();
    if (s.user_file.empty()) return false;
    std::vector<LoadError> errors;
    Rig shipped;
    if (!read_rig_file(s.rig_file, shipped, errors)) return false;
    std::string text = "# The player's own bindings, written by the game's controls screen.\nformat: 1\nbuttons:\n";
    for (const auto& [name, controls] : s.rig.buttons) {
        auto it = shipped.buttons.find(name);
        if (it != shipped.buttons.end() && it->second == controls) continue;
        text += "  \"" + name + "\": [";
        for (size_t i = 0; i < controls.size(); ++i) text += (i ? ", \"" : "\"") + controls[i] + "\"";
        text += "]\n";
    }
    std::string tmp = s.user_file + ".new";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, s.user_file, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        log_warn("cannot write the bindings to " + s.user_file);
        return false;
    }
    return true;
}

bool TouchInput::reset_bindings() {
    State& s = state();
    std::error_code ec;
    if (!s.user_file.empty()) std::filesystem::remove(s.user_file, ec);
    std::string rig = s.rig_file, user = s.user_file;
    return load_rig(rig, user);
}

void TouchInput::set_controls_shown(bool shown) { state().controls_shown = shown; }
bool TouchInput::controls_shown() { return state().controls_shown; }

void TouchInput::begin_frame() {
    State& s = state();
    if (Journal::mode() == Journal::Mode::replaying) {
        // Down and up last one frame: they are recorded again only when they change, so a
        // name not in this frame's records keeps its state, which the recording says is right.
        if (auto* input = Journal::replay_input()) replay_changes(s, *input);
        return;
    }
    float dt = Time::unscaled_delta_time();
    s.any_down = false;
    for (Device* device : s.devices.list()) {
        Device& d = *device;
        d.now = d.value;
        bool was = d.held;
        d.held = d.kind != DeviceKind::delta && (d.value >= 0.5f || d.tapped);
        d.down = d.held && !was;
        d.tapped = false;
        if (d.kind == DeviceKind::delta) d.value = 0;
        // Any pad or mouse button counts, bound or not: "press any key" must accept them.
        if (d.kind == DeviceKind::digital && d.down) s.any_down = true;
    }
    for (Digital* b : s.buttons.list()) update(*b, s.any_down);
    for (Digital* k : s.keys.list()) update(*k, s.any_down);
    for (Axis* a : s.axes.list()) update(*a, dt);
    s.pointer = s.fed_pointer;
    if (Journal::mode() == Journal::Mode::recording) journal_changes(s);
}

void TouchInput::reset() {
    state() = State{};
    ++g_names_revision;
    MenuNav::reset();
}

}  // namespace rb
