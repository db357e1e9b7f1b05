/*
 * Records a run of the engine as a line-based text and plays it back frame by frame, with a shared
 * State behind the static Journal methods. While recording, begin_frame_record opens a frame, note
 * and the wrapped GUI add events to it, and the next begin_frame_record or stop writes it out.
 * While replaying, begin_frame_replay steps to the next stored frame and applies its outside
 * events, after which replay_input and the wrapped GUI serve that same frame. Numbers are stored
 * as raw bits, so a replay gets exactly the values that were recorded. The writing and reading
 * functions mirror each other, so a change to one side of the format needs the matching change on
 * the other.
 */
#include "kits/touch/Journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"

namespace rb {

namespace {

// The reader compares the whole first line with this text, so changing it makes existing
// recordings unreadable.
constexpr std::string_view k_magic = "ridgeback-replay 1";
constexpr size_t k_max_file = size_t(1) << 30;
// The limit applies to a token as it stands in the file, where an escaped byte takes three
// characters.
constexpr size_t k_max_token = 1 << 16;

// ---------------------------------------------------------------------------------------
// Tokens

bool plain(unsigned char c) { return c > ' ' && c < 127 && c != '%'; }

// Makes any text a single token without spaces or line breaks, so split and the line reader cannot
// cut it. "a b%" becomes "a%20b%25". The empty text needs its own mark because split drops empty
// tokens, which would upset the value count.
void put_escaped(std::string& out, std::string_view s) {
    if (s.empty()) {
        out += "%";  // a lone % is the empty text
        return;
    }
    static const char* hex = "0123456789abcdef";
    // The unsigned type matters: a byte above 127 held in a signed char would give a negative
    // index into hex.
    for (unsigned char c : s) {
        if (plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses put_escaped. It returns false for a % that lacks two hex digits after it, and then out
// may hold the part decoded so far.
bool unescape(std::string_view s, std::string& out) {
    out.clear();
    if (s == "%") return true;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the text: in "%41" the % is at 0 and 0 + 2 is below 3, while
        // "%4" fails.
        if (i + 2 >= s.size()) return false;
        int a = hexdigit(s[i + 1]), b = hexdigit(s[i + 2]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return true;
}

// Writes the bit pattern in hex, with the width fixed by the type: 1.0f gives 3f800000 and the
// double 0.5 gives 3fe0000000000000. Decimal text could round, and a replay would then drift from
// its recording.
template <class T>
void put_bits(std::string& out, T v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    char buf[24];
    if constexpr (sizeof(T) == 4) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        std::snprintf(buf, sizeof buf, "%08x", u);
    } else {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(u));
    }
    out += buf;
}

// Demands exactly the given number of digits, so a float token cannot pass for a double. Callers
// ask for 8 or 16; more than 16 would shift the top digits out of the 64 bits. On failure out
// keeps its value.
bool parse_hex(std::string_view s, uint64_t& out, size_t digits) {
    if (s.size() != digits) return false;
    uint64_t v = 0;
    for (char c : s) {
        int d = hexdigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

// Accepts any bit pattern, including infinities and NaN, so callers check std::isfinite
// themselves.
bool parse_float(std::string_view s, float& out) {
    uint64_t u;
    if (!parse_hex(s, u, 8)) return false;
    uint32_t w = static_cast<uint32_t>(u);
    std::memcpy(&out, &w, 4);
    return true;
}

bool parse_double(std::string_view s, double& out) {
    uint64_t u;
    if (!parse_hex(s, u, 16)) return false;
    std::memcpy(&out, &u, 8);
    return true;
}

// Reads a decimal with an optional minus sign and accepts it only within lo to hi, both included.
// A plus sign, a space or a lone "-" is refused, and out is set only on success.
bool parse_dec(std::string_view s, int64_t& out, int64_t lo, int64_t hi) {
    if (s.empty() || s.size() > 20) return false;
    bool neg = s[0] == '-';
    size_t i = neg ? 1 : 0;
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // Tested before the multiplication, because signed overflow is undefined. Subtracting 9
        // leaves room for the largest next digit, so a few values next to the 64-bit limits are
        // refused too; the callers' ranges are far smaller.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_u64(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        uint64_t d = static_cast<uint64_t>(c - '0');
        // Checks against the actual digit, so the full range fits: 18446744073709551615 passes,
        // while the same number ending in 6 fails at its last digit.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// The tokens are views into the line, so they are valid only while the underlying text lives. Runs
// of spaces count as one separator, and a blank line gives an empty list.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Events

bool is_outside(JournalEvent::Kind k) {
    switch (k) {
        case JournalEvent::ui_click:
        case JournalEvent::ui_slider:
        case JournalEvent::ui_toggle:
        case JournalEvent::ui_text:
        case JournalEvent::ui_end_edit:
        case JournalEvent::ad_finish:
        case JournalEvent::ad_click: return true;
        default: return false;
    }
}

// Which fields a kind carries, in the order they are written after the kind letter.
struct Shape {
    bool name = false, text = false, x = false, y = false, flags = false;
};

// The one table behind both put_event and read_event. The letter is also the numeric value of
// JournalEvent::Kind, so a new kind needs an entry here before it can be written or read.
std::optional<Shape> shape_of(char k) {
    switch (k) {
        case 'b':
        case 'k': return Shape{.name = true, .flags = true};
        case 'a': return Shape{.name = true, .x = true, .y = true};
        case 'p': return Shape{.x = true, .y = true};
        case 'n': return Shape{.flags = true};
        case 'c': return Shape{.name = true};
        case 's': return Shape{.name = true, .x = true};
        case 't': return Shape{.name = true, .flags = true};
        case 'x': return Shape{.name = true, .text = true};
        case 'e': return Shape{.name = true};
        case 'A': return Shape{.flags = true};
        case 'C': return Shape{};
        case 'g': return Shape{.text = true};
        default: return std::nullopt;
    }
}

// Fields go out as flags, x, y, name, text, and read_event takes them back in that order. Kind 'a'
// with x 1, y 0 and name "Move Left" gives "a 3f800000 00000000 Move%20Left". The kind must be
// known to shape_of, since the result is used without a test.
void put_event(std::string& out, const JournalEvent& e) {
    Shape sh = *shape_of(e.kind);
    out += static_cast<char>(e.kind);
    if (sh.flags) out += ' ' + std::to_string(e.flags);
    if (sh.x) {
        out += ' ';
        put_bits(out, e.x);
    }
    if (sh.y) {
        out += ' ';
        put_bits(out, e.y);
    }
    if (sh.name) {
        out += ' ';
        put_escaped(out, e.name);
    }
    if (sh.text) {
        out += ' ';
        put_escaped(out, e.text);
    }
    out += '\n';
}

// Turns the tokens of one line into an event, or returns false with the reason in why. The list
// must not be empty, as t[0] is read at once.
bool read_event(const std::vector<std::string_view>& t, JournalEvent& e, std::string& why) {
    // '?' has no shape, so a first token longer than one letter ends up as an unknown record.
    auto sh = shape_of(t[0].size() == 1 ? t[0][0] : '?');
    if (!sh) {
        why = "unknown record \"" + std::string(t[0].substr(0, 40)) + "\"";
        return false;
    }
    // Each true field adds one to the kind letter itself: 'x' carries name and text, so it wants 3
    // tokens. With the count settled here, the t[i++] reads below cannot run past the end.
    size_t want = 1 + sh->flags + sh->x + sh->y + sh->name + sh->text;
    if (t.size() != want) {
        why = "record '" + std::string(t[0]) + "' needs " + std::to_string(want - 1) + " value(s), has " +
              std::to_string(t.size() - 1);
        return false;
    }
    e = JournalEvent{};
    e.kind = static_cast<JournalEvent::Kind>(t[0][0]);
    size_t i = 1;
    if (sh->flags) {
        int64_t f;
        if (!parse_dec(t[i++], f, 0, 7)) {
            why = "bad flags";
            return false;
        }
        e.flags = static_cast<int>(f);
    }
    if (sh->x && !parse_float(t[i++], e.x)) {
        why = "bad number (8 hex digits expected)";
        return false;
    }
    if (sh->y && !parse_float(t[i++], e.y)) {
        why = "bad number (8 hex digits expected)";
        return false;
    }
    // Eight valid hex digits can still spell an infinity or NaN, such as 7f800000, which must not
    // reach the game as input.
    if ((sh->x && !std::isfinite(e.x)) || (sh->y && !std::isfinite(e.y))) {
        why = "number is not finite";
        return false;
    }
    if (sh->name && (t[i].size() > k_max_token || !unescape(t[i++], e.name))) {
        why = "bad name";
        return false;
    }
    if (sh->text && (t[i].size() > k_max_token || !unescape(t[i++], e.text))) {
        why = "bad text";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The journal's state

struct State {
    Journal::Mode mode = Journal::Mode::off;
    // recording
    std::unique_ptr<std::ofstream> out;
    std::string path;
    JournalFrame current;
    bool frame_open = false;
    // Frame time of the last frame written, which lets write_frame leave out a repeated time.
    double last_dt = 0;
    // Outside events noted since the last frame began; they wait here for the next
    // begin_frame_record.
    std::vector<JournalEvent> pending_outside;
    // replaying
    Recording replay;
    // Index of the frame to play next, so the frame being played is next - 1, and 0 means that
    // none has started.
    size_t next = 0;
    // True only while begin_frame_replay applies recorded outside events; it lets those through
    // while live ones are held off.
    bool applying = false;
    // Frames begun in either mode. When recording it becomes the count on the end line, which the
    // reader checks.
    uint64_t frames = 0;
    std::map<char, std::function<void(const JournalEvent&)>> appliers;
};

State& st() {
    static State s;
    return s;
}

// Writes the open frame and closes it. Writing waits until the frame is over because its input and
// GUI events arrive after it begins. Without an open frame it does nothing, so the first
// begin_frame_record writes no empty frame.
void flush_frame() {
    State& s = st();
    if (!s.frame_open || !s.out) return;
    *s.out << write_frame(s.current, s.last_dt);
    s.last_dt = s.current.dt;
    s.current = JournalFrame{};
    s.frame_open = false;
}

// Finds the widget by the object path in the event's name. A missing object or component is logged
// and gives null, so the replay goes on without that event.
template <class W>
W* widget_at(const JournalEvent& e) {
    GameObject* o = object_at_path(e.name);
    W* w = o ? o->get_component<W>() : nullptr;
    if (!w) log_warn("replay: no " + std::string(e.kind == 'c' ? "button" : "widget") + " at " + e.name);
    return w;
}

// Repeats a recorded widget action on the live widget. It runs with applying set, so
// widget_outside answers true if the action comes back to it.
void apply_ui(const JournalEvent& e) {
    switch (e.kind) {
        case JournalEvent::ui_click:
            if (auto* b = widget_at<Button>(e)) b->click();
            break;
        case JournalEvent::ui_slider:
            if (auto* w = widget_at<Slider>(e)) w->set_value(e.x);
            break;
        case JournalEvent::ui_toggle:
            if (auto* w = widget_at<Toggle>(e)) w->set_is_on(e.flags != 0);
            break;
        case JournalEvent::ui_text:
            if (auto* w = widget_at<InputField>(e)) w->set_text(e.text);
            break;
        default:
            if (auto* w = widget_at<InputField>(e)) w->end_edit();
            break;
    }
}

// The hook installed as WidgetInput::outside. While recording it notes the action under the
// object's path and answers true; while replaying it answers true only for actions that come from
// the recording.
bool widget_outside(Component& c, WidgetInput::Kind k, float v, const std::string& text) {
    State& s = st();
    if (s.mode == Journal::Mode::replaying) return s.applying;
    if (s.mode != Journal::Mode::recording) return true;
    JournalEvent e;
    e.name = object_path(c.game_object());
    switch (k) {
        case WidgetInput::click: e.kind = JournalEvent::ui_click; break;
        case WidgetInput::slider: e.kind = JournalEvent::ui_slider; e.x = v; break;
        case WidgetInput::toggle: e.kind = JournalEvent::ui_toggle; e.flags = v != 0; break;
        case WidgetInput::text: e.kind = JournalEvent::ui_text; e.text = text; break;
        case WidgetInput::end_edit: e.kind = JournalEvent::ui_end_edit; break;
    }
    Journal::note(std::move(e));
    return true;
}

// Wraps the frame's GUI: recording notes each clicked button; replaying answers from the
// recording, whatever the pointer does.
class JournalGui : public Gui {
public:
    Gui* inner = nullptr;
    void begin_frame() override { inner->begin_frame(); }
    void label(const GuiRect& r, std::string_view t) override { inner->label(r, t); }
    void styled_label(const GuiRect& r, std::string_view t, const GuiStyle& s) override { inner->styled_label(r, t, s); }
    void box(const GuiRect& r, std::string_view t) override { inner->box(r, t); }
    // The inner button is called in every mode, so it is still drawn during a replay, but its own
    // answer is then dropped.
    bool button(const GuiRect& r, std::string_view t) override {
        bool hit = inner->button(r, t);
        State& s = st();
        if (s.mode == Journal::Mode::replaying) {
            // begin_frame_replay has already moved next on, so the current frame is at next - 1;
            // before the first frame no button is hit.
            if (s.next == 0 || s.next > s.replay.frames.size()) return false;
            auto& gui = s.replay.frames[s.next - 1].gui;
            for (auto it = gui.begin(); it != gui.end(); ++it)
                if (it->text == t) {
                    // Matching is by label, and a used click is removed so that it answers one
                    // call only. If "Buy" was recorded once and two buttons carry that label, the
                    // first one asked gets the click.
                    gui.erase(it);
                    return true;
                }
            return false;
        }
        if (hit && s.mode == Journal::Mode::recording && s.frame_open) {
            JournalEvent e;
            e.kind = JournalEvent::gui_click;
            e.text = std::string(t);
            s.current.gui.push_back(std::move(e));
        }
        return hit;
    }
    int screen_width() const override { return inner->screen_width(); }
    int screen_height() const override { return inner->screen_height(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// File form

std::string write_recording_header(const Recording& r) {
    std::string out(k_magic);
    out += "\nseed " + std::to_string(r.seed) + "\nbuild ";
    put_escaped(out, r.build);
    out += "\ncontent ";
    put_escaped(out, r.content);
    out += "\nrun ";
    put_escaped(out, r.run);
    out += "\nads-interactive " + std::to_string(r.interactive_ads ? 1 : 0) + "\n";
    for (auto& p : r.prefs) {
        out += p.text ? "pref s " : "pref i ";
        put_escaped(out, p.key);
        out += ' ';
        if (p.text) put_escaped(out, p.sval);
        else out += std::to_string(p.ival);
        out += '\n';
    }
    out += "frames\n";
    return out;
}

// Outside events come before the "f" line and the others after it, which is how the reader tells
// whose they are. Frame times 0.5, 0.5, 0.25 give "f 3fe0000000000000", "f" and "f
// 3fd0000000000000".
std::string write_frame(const JournalFrame& f, double previous_dt) {
    std::string out;
    for (auto& e : f.outside) put_event(out, e);
    if (f.dt == previous_dt) {
        out += "f\n";
    } else {
        out += "f ";
        put_bits(out, f.dt);
        out += '\n';
    }
    for (auto& e : f.input) put_event(out, e);
    for (auto& e : f.gui) put_event(out, e);
    return out;
}

std::string write_recording_end(uint64_t frames) { return "end " + std::to_string(frames) + "\n"; }

// Reads header and frames in one pass and stops at the first fault, with its line number in error.
// On failure out is emptied, so a caller never gets half a recording.
bool read_recording(std::string_view text, Recording& out, std::string& error) {
    out = Recording{};
    size_t pos = 0, line_no = 0;
    auto next_line = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        size_t nl = text.find('\n', pos);
        // A last line without a line break still counts as a line.
        if (nl == std::string_view::npos) nl = text.size();
        line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        return true;
    };
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        out = Recording{};
        return false;
    };
    std::string_view line;
    if (!next_line(line) || line != k_magic) {
        // An empty text has read no line yet, so the number is set for the message.
        line_no = 1;
        return fail("not a ridgeback replay (the first line must be \"" + std::string(k_magic) + "\")");
    }
    bool seen_seed = false, seen_content = false;
    // Header
    for (;;) {
        if (!next_line(line)) return fail("the file ends inside its header (truncated)");
        auto t = split(line);
        if (t.empty()) return fail("empty line");
        if (t[0] == "frames" && t.size() == 1) break;
        if (t[0] == "seed" && t.size() == 2) {
            if (!parse_u64(t[1], out.seed)) return fail("bad seed");
            seen_seed = true;
        } else if ((t[0] == "build" || t[0] == "content" || t[0] == "run") && t.size() == 2) {
            std::string v;
            if (t[1].size() > k_max_token || !unescape(t[1], v)) return fail("bad " + std::string(t[0]));
            if (t[0] == "build") out.build = v;
            else if (t[0] == "run") out.run = v;
            else {
                out.content = v;
                seen_content = true;
            }
        } else if (t[0] == "ads-interactive" && t.size() == 2 && (t[1] == "0" || t[1] == "1")) {
            out.interactive_ads = t[1] == "1";
        } else if (t[0] == "pref" && t.size() == 4 && (t[1] == "i" || t[1] == "s")) {
            JournalPref p;
            p.text = t[1] == "s";
            if (t[2].size() > k_max_token || !unescape(t[2], p.key) || p.key.empty()) return fail("bad store key");
            if (p.text) {
                if (t[3].size() > k_max_token || !unescape(t[3], p.sval)) return fail("bad store text");
            } else {
                int64_t v;
                if (!parse_dec(t[3], v, INT32_MIN, INT32_MAX)) return fail("bad store number");
                p.ival = static_cast<int32_t>(v);
            }
            out.prefs.push_back(std::move(p));
        } else {
            return fail("unknown header line \"" + std::string(line.substr(0, 40)) + "\"");
        }
    }
    // Seed and content hash are the two required fields; the other header lines may be missing and
    // keep their defaults.
    if (!seen_seed) return fail("the header has no seed");
    if (!seen_content) return fail("the header has no content hash");
    // Frames
    double dt = -1;
    std::vector<JournalEvent> outside;
    JournalFrame* frame = nullptr;
    for (;;) {
        if (!next_line(line)) return fail("the file ends without its end line (truncated)");
        auto t = split(line);
        if (t.empty()) return fail("empty line");
        if (t[0] == "end") {
            uint64_t n;
            if (t.size() != 2 || !parse_u64(t[1], n)) return fail("bad end line");
            // Catches whole lines lost or added in the middle, which the missing-end test cannot
            // see.
            if (n != out.frames.size())
                return fail("the end line counts " + std::to_string(n) + " frames, the file has " +
                            std::to_string(out.frames.size()));
            if (!outside.empty()) return fail("events after the last frame");
            if (pos < text.size()) {
                ++line_no;
                return fail("text after the end line");
            }
            return true;
        }
        if (t[0] == "f") {
            if (t.size() == 2) {
                if (!parse_double(t[1], dt) || !std::isfinite(dt) || dt < 0 || dt > 10)
                    return fail("bad frame time");
            } else if (t.size() != 1 || dt < 0) {
                return fail("a frame without its time");
            }
            out.frames.push_back(JournalFrame{});
            // Taken anew after each push_back, because growth of the vector may move the frames
            // and leave an old pointer dangling.
            frame = &out.frames.back();
            frame->dt = dt;
            frame->outside = std::move(outside);
            // A moved-from vector has no promised content, so it is cleared before it collects
            // events for the next frame.
            outside.clear();
            continue;
        }
        JournalEvent e;
        std::string why;
        if (!read_event(t, e, why)) return fail(why);
        if (is_outside(e.kind)) {
            outside.push_back(std::move(e));
        } else if (!frame) {
            return fail("an input record before the first frame");
        } else if (e.kind == JournalEvent::gui_click) {
            frame->gui.push_back(std::move(e));
        } else {
            frame->input.push_back(std::move(e));
        }
    }
}

// Adds the path to the errors of reading and parsing. If the file cannot be read, out keeps its
// old content; if it cannot be parsed, read_recording has emptied it.
bool load_recording(const std::string& path, Recording& out, std::string& error) {
    FileRead f = read_file(path, k_max_file);
    if (f.status == ReadStatus::too_large) {
        error = path + ": too large for a replay (" + f.message + ")";
        return false;
    }
    if (!f) {
        error = path + ": cannot read (it " + f.message + ")";
        return false;
    }
    if (!read_recording(f.text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Hashes

void Fnv::bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

std::string hex64(uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Hashes the relative path and then the bytes of the regular files below dir, so a rename changes
// the result as an edit does, while moving the whole folder does not.
uint64_t hash_folder(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec));
    // Directory iteration has no promised order; without sorting, the same folder could hash
    // differently on another machine.
    std::sort(files.begin(), files.end());
    Fnv h;
    std::vector<char> buf(1 << 16);
    for (auto& f : files) {
        // The generic form uses forward slashes on every platform, which keeps the separator from
        // changing the hash.
        h.text(f.generic_string());
        std::ifstream in(fs::path(dir) / f, std::ios::binary);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            // The last read is usually short and fails the stream, yet gcount still tells how many
            // bytes it delivered.
            h.bytes(buf.data(), static_cast<size_t>(in.gcount()));
        }
    }
    return h.h;
}

// ---------------------------------------------------------------------------------------
// Paths

std::string object_path(const GameObject& obj) {
    std::vector<size_t> idx;
    const GameObject* o = &obj;
    while (const GameObject* p = o->parent()) {
        auto& ch = p->children();
        idx.push_back(static_cast<size_t>(std::find(ch.begin(), ch.end(), o) - ch.begin()));
        o = p;
    }
    std::string out;
    if (Scene* sc = Engine::get().scene()) {
        auto& roots = sc->roots();
        out = std::to_string(std::find(roots.begin(), roots.end(), o) - roots.begin());
    } else {
        out = "0";
    }
    // The indices were collected from the object upwards, so they are written in reverse to start
    // from the root.
    for (auto it = idx.rbegin(); it != idx.rend(); ++it) out += "/" + std::to_string(*it);
    return out;
}

// Follows a path from object_path down the current scene. Null means no scene, a part that is not
// a number, or an index beyond the roots or children there.
GameObject* object_at_path(std::string_view path) {
    Scene* sc = Engine::get().scene();
    if (!sc) return nullptr;
    GameObject* o = nullptr;
    size_t i = 0;
    // With <=, an empty path or a trailing slash yields one more empty part, which parse_dec
    // refuses. For "2/0" the parts start at 0 and 2, and i then becomes 4 and ends the loop.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        int64_t k;
        if (!parse_dec(path.substr(i, j - i), k, 0, INT32_MAX)) return nullptr;
        auto n = static_cast<size_t>(k);
        if (!o) {
            if (n >= sc->roots().size()) return nullptr;
            o = sc->roots()[n];
        } else {
            if (n >= o->child_count()) return nullptr;
            o = &o->child(n);
        }
        i = j + 1;
    }
    return o;
}

// ---------------------------------------------------------------------------------------
// Journal

Journal::Mode Journal::mode() { return st().mode; }

bool Journal::start_recording(const std::string& path, const Recording& header, std::string& error) {
    State& s = st();
    // Opened before the state is touched, so a path that cannot be written leaves the journal as
    // it was. Binary mode keeps line ends as a bare '\n'; the reader does not strip a '\r'.
    auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*out) {
        error = "cannot write the recording " + path;
        return false;
    }
    *out << write_recording_header(header);
    s = State{};
    s.appliers = std::move(st().appliers);
    s.out = std::move(out);
    s.path = path;
    s.mode = Mode::recording;
    // No real frame time is negative, so the first frame is sure to write its time, as the reader
    // requires.
    s.last_dt = -1;
    WidgetInput::outside = widget_outside;
    return true;
}

void Journal::start_replay(Recording r) {
    State& s = st();
    // Appliers belong to the program rather than to one run, so they are taken out before the
    // state is replaced and put back after.
    auto appliers = std::move(s.appliers);
    s = State{};
    s.appliers = std::move(appliers);
    s.replay = std::move(r);
    s.mode = Mode::replaying;
    WidgetInput::outside = widget_outside;
}

// Ends either mode and removes the widget hook. A recording gets its last frame and the end line,
// without which read_recording calls the file truncated. Outside events still pending have no
// frame to follow and are not written.
void Journal::stop() {
    State& s = st();
    if (s.mode == Mode::recording && s.out) {
        flush_frame();
        *s.out << write_recording_end(s.frames);
        s.out->flush();
        // Stream errors stick, so this one test after the flush also covers the failed writes of
        // earlier frames.
        if (!*s.out) log_error("the recording " + s.path + " could not be written whole");
        s.out.reset();
    }
    s.mode = Mode::off;
    WidgetInput::outside = nullptr;
}

// Writes the previous frame, then opens a new one. Outside events that were waiting go to the new
// frame: a click noted after frame 5 began is stored with frame 6.
void Journal::begin_frame_record(double dt) {
    State& s = st();
    if (s.mode != Mode::recording) return;
    flush_frame();
    s.current.dt = dt;
    s.current.outside = std::move(s.pending_outside);
    s.pending_outside.clear();
    s.frame_open = true;
    ++s.frames;
}

// Starts the next recorded frame and hands out its time. It returns false when not replaying or
// when the frames are used up, and then dt is unchanged.
bool Journal::begin_frame_replay(double& dt) {
    State& s = st();
    if (s.mode != Mode::replaying || s.next >= s.replay.frames.size()) return false;
    JournalFrame& f = s.replay.frames[s.next++];
    dt = f.dt;
    s.applying = true;
    for (auto& e : f.outside) {
        // An applier set for the kind takes precedence over apply_ui. The ad kinds have no case of
        // their own in apply_ui, so they depend on set_applier.
        auto it = s.appliers.find(static_cast<char>(e.kind));
        if (it != s.appliers.end()) it->second(e);
        else apply_ui(e);
    }
    s.applying = false;
    ++s.frames;
    return true;
}

uint64_t Journal::frames() { return st().frames; }
// Counts the frames of the loaded replay, so it is 0 while recording.
uint64_t Journal::frames_total() { return st().replay.frames.size(); }

// Tells whether an outside event may take effect now: during a replay only recorded ones may,
// otherwise all may.
bool Journal::allow_outside() {
    State& s = st();
    return s.mode != Mode::replaying || s.applying;
}

// Does nothing unless recording. Outside events wait for the next frame; the rest join the open
// frame, and are dropped if none is open.
void Journal::note(JournalEvent e) {
    State& s = st();
    if (s.mode != Mode::recording) return;
    if (is_outside(e.kind)) s.pending_outside.push_back(std::move(e));
    else if (s.frame_open) s.current.input.push_back(std::move(e));
}

// One applier per kind; setting it again replaces the earlier one.
void Journal::set_applier(JournalEvent::Kind kind, std::function<void(const JournalEvent&)> f) {
    st().appliers[static_cast<char>(kind)] = std::move(f);
}

// Points into the current frame's stored input, so changes made through it alter the loaded
// recording. It is null outside a replay and before the first begin_frame_replay.
std::vector<JournalEvent>* Journal::replay_input() {
    State& s = st();
    if (s.mode != Mode::replaying || s.next == 0 || s.next > s.replay.frames.size()) return nullptr;
    return &s.replay.frames[s.next - 1].input;
}

// One wrapper serves all calls, so a second call also redirects references returned earlier. The
// inner GUI is not owned and must outlive its use through the wrapper.
Gui& Journal::wrap_gui(Gui& inner) {
    static JournalGui g;
    g.inner = &inner;
    return g;
}

void Journal::reset() {
    // Comes first so that a running recording gets its end line before the state is replaced.
    stop();
    auto appliers = std::move(st().appliers);
    st() = State{};
    st().appliers = std::move(appliers);
}

}  // namespace rb
