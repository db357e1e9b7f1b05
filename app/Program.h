// What every way of running the game shares: options, content, the player's store, the
// engine's scene source and the component registry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "engine/scene/BuildSettings.h"
#include "engine/scene/SceneFile.h"

namespace rb {

struct Options {
    bool headless = false;
    bool check_content = false;
    std::string map_level, map_file;  // --map LEVEL FILE.png
    bool help = false;
    bool verbose = false;       // every log line on the terminal (else warnings and errors)
    std::string script;
    std::string data_dir;
    std::string content_dir;
    std::optional<uint64_t> seed;
    int frames = -1;            // headless without a script: how many frames to run (-1: until quit)
    std::string record;         // write the run's inputs here
    std::string replay;         // play this recording instead of any input
    bool hash = false;          // print state hashes
    std::string bot;            // with --headless: the bot plays this target
    bool desktop = false;       // with --replay: watch it in a window
    // Desktop options
    bool fullscreen = false;
    int width = 1280, height = 720;
    bool size_given = false;    // --size: the stored window size waits until changed
    bool touch = false;
    bool fps = false;
    std::string screenshot;
    std::string audio_out;  // the window's mixed sound written here (WAV) instead of played
    std::string graphics;       // low | medium | high: this run only, the store untouched
    std::vector<std::string> errors;
};

Options parse_options(int argc, char** argv);
void print_help();

class Program {
public:
    explicit Program(const Options& o);
    ~Program();

    // False (with the reason logged) when the content cannot be used at all.
    bool init();
    const BuildSettings& settings() const { return settings_; }
    const ContentRoot& content() const { return content_; }
    PrefsStore& prefs() { return *prefs_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // Enters the build's first scene; false (the reason logged) when it cannot be loaded.
    bool start();
    // Builds the first scene ahead of start(), which then only enters it: the desktop does it
    // while the graphics driver loads (building runs none of the scene's code).
    void build_first_scene();
    bool load_now(const std::string& scene);
    void shutdown();  // clean quit: flush the store

private:
    void load_mission_rules();
    Options opt_;
    ContentRoot content_;
    BuildSettings settings_;
    std::unique_ptr<PrefsStore> prefs_;
    std::filesystem::path data_dir_;
    std::filesystem::path temp_dir_;  // removed at exit
    std::unique_ptr<Scene> first_;      // built ahead by build_first_scene()
};

void register_all_components();
// The desktop form's log: the terminal shows warnings and errors only (every line with
// --verbose, and in the tool runs: --script, --screenshot, --fps), while the whole log goes to
// $XDG_STATE_HOME/ridgeback/ridgeback.log (~/.local/state when unset), the last five runs kept.
void start_log(const Options& o);
// Writes one byte to the file descriptor named by RIDGEBACK_SHOWN_FD, if it names one: the
// game is playing (headless: the first frame has run and is saved; in the window: it is on
// screen). How a harness or scripts/bench knows so without waiting a guessed while.
void tell_shown();
std::filesystem::path default_content_dir();

int run_headless(Program& p, const Options& o);
struct ScenarioHost;
// Plays a scenario file on the program's content; `setup` (may be empty) adds to the host what
// the way of running brings (the desktop: drawn frames and screenshots). Returns the exit status.
int run_scenario_file(Program& p, const std::string& file, const std::function<void(ScenarioHost&)>& setup);
class RecordingGui;
RecordingGui& headless_gui();  // the GUI that headless runs draw on_gui() into
int run_check_content(const Options& o);
// Defined by the desktop program; the headless-only build returns an error.
int run_desktop(Program& p, const Options& o);
// Called first thing by a run that will open a window: starts what opening it waits for
// (the desktop program: loading the graphics driver). Nothing in the headless-only build.
void warm_up_desktop();

}  // namespace rb
