// The run's journal: everything from outside that reached the game, frame by frame, so that a
// run can be written down (--record) and played again exactly (--replay).
//
// What it holds per frame:
//   - the frame's length of real time (what the loop handed Engine::step);
//   - the input path's result: every named button, key and axis whose state changed, and the
//     pointer (recorded after the rig has mapped the devices, so a replay does not depend on
//     the player's bindings or devices);
//   - outside events between frames: UI widgets pressed, dragged or typed into, and the test
//     ads' overlay answers;
//   - immediate-mode GUI buttons clicked during the frame.
// The header carries the random seed, the build id, the content hash and the store's contents
// at the start, so the replay starts where the recording did.
//
// The file is text, one record a line; names and texts are %-escaped, numbers of the game are
// written as the hex of their bits so that nothing is lost in printing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Gui.h"

namespace rb {

struct JournalEvent {
    enum Kind : char {
        button = 'b',     // name, flags: 1 held, 2 down, 4 up
        key = 'k',        // name, flags
        axis = 'a',       // name, x = value, y = raw
        pointer = 'p',    // x, y
        any_down = 'n',   // flags 0/1
        ui_click = 'c',   // path
        ui_slider = 's',  // path, x
        ui_toggle = 't',  // path, flags
        ui_text = 'x',    // path, text
        ui_end_edit = 'e',  // path
        ad_finish = 'A',  // flags: watched
        ad_click = 'C',
        gui_click = 'g',  // text (during the frame)
    };
    Kind kind = button;
    std::string name;  // the input name, or the widget's path
    std::string text;
    float x = 0, y = 0;
    int flags = 0;
    bool operator==(const JournalEvent&) const = default;
    static JournalEvent make(Kind k, std::string name = {}, float x = 0, float y = 0, int flags = 0) {
        JournalEvent e;
        e.kind = k;
        e.name = std::move(name);
        e.x = x;
        e.y = y;
        e.flags = flags;
        return e;
    }
};

struct JournalPref {
    std::string key;
    bool text = false;
    int32_t ival = 0;
    std::string sval;
    bool operator==(const JournalPref&) const = default;
};

struct JournalFrame {
    double dt = 0;
    std::vector<JournalEvent> outside;  // before the frame
    std::vector<JournalEvent> input;    // the input path's result for the frame
    std::vector<JournalEvent> gui;      // GUI buttons clicked during the frame
};

struct Recording {
    uint64_t seed = 0;
    std::string build;
    std::string content;  // hex content hash
    std::string run;      // what the run was (e.g. "bot 3"); informational
    bool interactive_ads = false;
    std::vector<JournalPref> prefs;
    std::vector<JournalFrame> frames;
};

// Reading and writing the file form. read_recording never throws: anything but a whole,
// well-formed recording gives false and a message naming the line.
std::string write_recording_header(const Recording& r);
std::string write_frame(const JournalFrame& f, double previous_dt);
std::string write_recording_end(uint64_t frames);
bool read_recording(std::string_view text, Recording& out, std::string& error);
// Reads a file (at most 1 GiB); the same errors, prefixed with the file name.
bool load_recording(const std::string& path, Recording& out, std::string& error);

// 64-bit FNV-1a, the hash of contents and states.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n);
    template <class T>
    void value(const T& v) { bytes(&v, sizeof v); }
    void text(std::string_view s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
};
std::string hex64(uint64_t v);
// Every regular file under `dir`, by sorted relative path and bytes.
uint64_t hash_folder(const std::string& dir);

class Journal {
public:
    enum class Mode { off, recording, replaying };
    static Mode mode();

    // Recording: the header is written at once; every frame is written as it ends.
    static bool start_recording(const std::string& path, const Recording& header, std::string& error);
    // Replaying: the frames of `r` are handed out one by one.
    static void start_replay(Recording r);
    // Closes a recording (writing its end line) or ends a replay.
    static void stop();

    // The loop's side, once before every Engine::step. Recording: notes dt. Replaying: gives
    // the frame's dt and applies its outside events; false when the replay is over.
    static void begin_frame_record(double dt);
    static bool begin_frame_replay(double& dt);
    static uint64_t frames();            // frames recorded or replayed so far
    static uint64_t frames_total();      // replaying: the recording's length

    // Outside events. Producers call note() when mode is recording; while replaying, outside
    // producers are refused (allow_outside() is false) and only the journal's own events land.
    static bool allow_outside();
    static void note(JournalEvent e);
    // What applies a kind of outside event at replay (the ads kit adds its own).
    static void set_applier(JournalEvent::Kind kind, std::function<void(const JournalEvent&)> f);

    // The input path's side (TouchInput::begin_frame).
    static std::vector<JournalEvent>* replay_input();  // this frame's input, replaying

    // The GUI that components draw into, wrapped so that its clicks are journalled.
    static Gui& wrap_gui(Gui& inner);

    static void reset();  // tests
};

// A path that finds an object again in the same scene: child indices from the roots.
std::string object_path(const class GameObject& obj);
class GameObject* object_at_path(std::string_view path);

}  // namespace rb
