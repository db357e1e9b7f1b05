/*
 * Turns the command line into Options, finds the content, opens the log and sets up everything a
 * run needs. Program::init must succeed before a scene is built: it reads the build settings,
 * opens the player's store, installs the kits and gives the engine its scene factory. After that
 * start or load_now builds a scene and hands it to the engine. The store is saved at each frame's
 * end, checkpointed at scene changes and saved again at shutdown. The content check needs no
 * Program: it loads every listed scene by itself and reports the errors found.
 */
#include "app/Program.h"
#include "app/StartTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Gui.h"
#include "engine/platform/GraphicsPreset.h"
#include "engine/scene/Models.h"
#include "game/level/LevelSwitch.h"
#include "game/missions/MissionCheck.h"
#include "game/missions/NavCheck.h"
#include "game/missions/MissionRules.h"
#include "game/registry/GameComponents.h"
#include "kits/registry/KitComponents.h"

#ifndef RB_INSTALL_CONTENT_DIR
// Used when the build defines no folder of its own; default_content_dir tries it last.
#define RB_INSTALL_CONTENT_DIR "/usr/local/share/ridgeback"
#endif
#ifndef RB_DATA_SUBDIR
// Relative to the parent of the program's folder.
#define RB_DATA_SUBDIR "share/ridgeback"
#endif

namespace rb {

namespace {

// Accepts a whole decimal number and nothing after it, so 12x fails, as does a value too large for
// the type, which sets errno. A leading minus is refused by hand because strtoull would wrap -5
// round to a huge number. out is left alone on failure.
bool parse_uint(const char* s, uint64_t& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (*end || errno || s[0] == '-') return false;
    out = v;
    return true;
}

// What the player would hate to lose (an unlock, a rank, a purchase, the chosen gun, a
// reward's progress) is in the file before the frame that announces it is drawn: whatever a
// frame changed is saved at its end. A frame that changed nothing costs no write.
class ProgressSaver : public System {
public:
    void end_frame() override { Prefs::current().save(); }
};

// Headless, the byte for RIDGEBACK_SHOWN_FD once the first frame's changes are saved.
class FirstFrameSignal : public System {
public:
    void end_frame() override {
        if (sent_) return;
        // Set before the attempt, so a failed write is not tried again each frame.
        sent_ = true;
        tell_shown();
    }

private:
    bool sent_ = false;
};

}  // namespace

// Writes one byte to the file descriptor whose number the variable holds, and does nothing when it
// is unset or not a plain number from 0 to 1024: 7 is used, 7a is ignored.
void tell_shown() {
    const char* fd = std::getenv("RIDGEBACK_SHOWN_FD");
    char* end = nullptr;
    const long n = fd && *fd ? std::strtol(fd, &end, 10) : -1;
    // The order matters: without a variable n is -1 and end is still null, so the first test must
    // leave before end is read.
    if (n < 0 || n > 1024 || *end != '\0') return;
    const char byte = 1;
    if (::write(static_cast<int>(n), &byte, 1) != 1) log_warn("RIDGEBACK_SHOWN_FD: cannot write to " + std::string(fd));
}

// Problems are collected in errors and parsing goes on, so one run can report them all. An option
// whose value is refused keeps its default.
Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves the loop past it. At the end of the line it records an
        // error instead, such as "--script needs a scenario file", and returns null, which each
        // caller tests.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                o.errors.push_back(a + " needs " + what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--check-content") o.check_content = true;
        else if (a == "--map") {
            if (auto v = value("a level and a PNG file")) {
                // The level is kept even if the file is missing; the second call then records the
                // error.
                o.map_level = v;
                if (auto f = value("a PNG file after the level")) o.map_file = f;
            }
        }
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--script") { if (auto v = value("a scenario file")) o.script = v; }
        else if (a == "--record") { if (auto v = value("a file")) o.record = v; }
        else if (a == "--replay") { if (auto v = value("a recording")) o.replay = v; }
        else if (a == "--hash") o.hash = true;
        else if (a == "--desktop") o.desktop = true;
        else if (a == "--bot") { if (auto v = value("a level number, all or survival:N")) o.bot = v; }
        else if (a == "--data-dir") { if (auto v = value("a folder")) o.data_dir = v; }
        else if (a == "--content") { if (auto v = value("a folder")) o.content_dir = v; }
        else if (a == "--seed") {
            uint64_t s;
            if (auto v = value("a number")) {
                if (parse_uint(v, s)) o.seed = s;
                else o.errors.push_back("--seed needs a non-negative whole number");
            }
        } else if (a == "--frames") {
            uint64_t n;
            if (auto v = value("a number")) {
                // The limit keeps the number well inside the range of int.
                if (parse_uint(v, n) && n < 100000000) o.frames = static_cast<int>(n);
                else o.errors.push_back("--frames needs a non-negative whole number");
            }
        } else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--touch") o.touch = true;
        else if (a == "--fps") o.fps = true;
        else if (a == "--screenshot") { if (auto v = value("a PNG file")) o.screenshot = v; }
        else if (a == "--audio-out") { if (auto v = value("a WAV file")) o.audio_out = v; }
        else if (a == "--graphics") {
            if (auto v = value("low, medium or high")) {
                // Parsed here only to check it. The text itself is stored, and init parses it
                // again.
                if (Graphics::parse(v)) o.graphics = v;
                else o.errors.push_back("--graphics needs low, medium or high");
            }
        }
        else if (a == "--size") {
            if (auto v = value("WxH")) {
                int w = 0, h = 0;
                char x = 0;
                std::istringstream in(v);
                // Reading the height reaches the end of the text only when nothing follows it, so
                // 800x600 passes and 800x600px does not. The letter must be a small x.
                if (in >> w >> x >> h && x == 'x' && w >= 320 && h >= 240 && w <= 16384 && h <= 16384 && in.eof()) {
                    o.width = w;
                    o.height = h;
                    o.size_given = true;
                } else {
                    o.errors.push_back("--size needs WxH, at least 320x240");
                }
            }
        } else o.errors.push_back("unknown option " + a);
    }
    // The combinations are checked after the loop, so the order of the options on the command line
    // makes no difference.
    if (!o.script.empty() && !o.screenshot.empty()) o.errors.push_back("--screenshot cannot go with --script (use its screenshot command)");
    if (!o.replay.empty()) {
        if (!o.record.empty() || !o.script.empty() || !o.bot.empty())
            o.errors.push_back("--replay plays a recording alone (no --record, --script or --bot)");
        if (o.seed) o.errors.push_back("--replay takes its seed from the recording");
        // Has to come before the next line, which overwrites the headless flag the user gave.
        if (o.desktop && o.headless) o.errors.push_back("--replay --desktop needs a window (no --headless)");
        // A replay runs headless unless a window was asked for. The checks below see this value,
        // so --audio-out with a replay is accepted only together with --desktop.
        o.headless = !o.desktop;
    } else if (o.desktop) {
        o.errors.push_back("--desktop goes with --replay");
    }
    if (!o.record.empty() && !o.script.empty())
        o.errors.push_back("--record records play, not a scenario's commands (no --script)");
    if (!o.bot.empty() && !o.headless) o.errors.push_back("--bot needs --headless");
    if (!o.audio_out.empty() && o.headless) o.errors.push_back("--audio-out records the window's sound (no --headless)");
    if (!o.bot.empty() && !o.script.empty()) o.errors.push_back("--bot and --script do not go together");
    return o;
}

// The one text of --help; the manual page (ridgeback.6) is made from it at build time.
void print_help() {
    // The text is itself the format string, so a percent sign added to it must be doubled.
    std::printf(
        "ridgeback - a first-person shooter campaign\n"
        "\n"
        "usage: ridgeback [options]\n"
        "\n"
        "  --headless            run without a window, sound or real time (fixed 1/60 s frames)\n"
        "  --script FILE         play a scenario file and report its expectations (in the window\n"
        "                        without --headless: fixed 1/60 s frames, drawn; `screenshot FILE`)\n"
        "  --frames N            with --headless and no script: run N frames, then quit\n"
        "  --data-dir DIR        keep the player's store in DIR (default $XDG_DATA_HOME/ridgeback;\n"
        "                        headless runs without it use a fresh temporary store)\n"
        "  --seed N              seed the random generator (runs with the same seed repeat exactly)\n"
        "  --content DIR         read scenes and settings from DIR (default: the content installed\n"
        "                        beside the program, see FILES)\n"
        "  --check-content       load every scene of the build and report every error found\n"
        "  --record FILE         write the run's inputs to FILE (seed, build, content, store, frames)\n"
        "  --replay FILE         play a recording back exactly, without other input (headless;\n"
        "                        with --desktop in a window)\n"
        "  --hash                print the state hash every 600 frames and at each scene's end\n"
        "  --bot TARGET          with --headless: a bot plays TARGET (a level number, all or\n"
        "                        survival:N for N waves) from the main menu; its run is recorded\n"
        "  --map LEVEL FILE.png  draw a level from above (LEVEL: 1 to 21, LevelNN or Survival)\n"
        "  --fullscreen          start in fullscreen (F11 toggles)\n"
        "  --size WxH            window size (default 1280x720)\n"
        "  --touch               show the on-screen touch controls (the phone's form)\n"
        "  --fps                 show the frame-time overlay\n"
        "  --screenshot FILE     with --frames N: write a PNG of the window after N frames, then quit\n"
        "  --graphics PRESET     low, medium or high for this run (the settings keep the player's choice)\n"
        "  --audio-out FILE      write the game's mixed sound to FILE (WAV, 48 kHz stereo) instead of\n"
        "                        playing it; with --script, 1/60 s of sound for each frame\n"
        "  --verbose             show every log line on the terminal, not only warnings and errors\n"
        "  --help                show this help\n"
        "\n"
        "Controls:\n"
        "  move W A S D, look with the mouse, fire left button, aim right button, reload R,\n"
        "  jump Space, crouch C, prone X, sprint Left Shift, lean Q and E, use F, grenade G,\n"
        "  melee Left Alt, weapons 1 to 0 and Page Up/Down, pause P or Escape, controls F1,\n"
        "  fullscreen F11; a game controller plays with its sticks, triggers and buttons.\n"
        "  Escape goes back in the menus; the settings list and change every binding.\n"
        "\n"
        "Files:\n"
        "  $XDG_DATA_HOME/ridgeback/prefs.sqlite3   the player's store (progress and settings)\n"
        "  $XDG_DATA_HOME/ridgeback/rig.yaml        the player's own bindings over the rig's\n"
        "  $XDG_STATE_HOME/ridgeback/ridgeback.log  the whole log of the last run (five are kept)\n"
        "  BIN/content or BIN/../share/ridgeback    the game's content, found beside the program\n"
        "\n"
        "Environment:\n"
        "  RIDGEBACK_CONTENT     the content folder when --content is not given\n"
        "  XDG_DATA_HOME, XDG_STATE_HOME   where the store and the log go (~/.local/share, ~/.local/state)\n");
}

std::filesystem::path default_content_dir() {
    // A folder named in the environment is taken as it is, without looking for content in it, so a
    // wrong one shows up as a load error naming that folder.
    if (const char* env = std::getenv("RIDGEBACK_CONTENT"); env && *env) return env;
    // Beside the program: the build folder links the content as <bin>/content (its tests sit
    // one folder lower), an installed program has it in <bin>/../share/ridgeback.
    std::error_code ec;
    // The link gives the program's real path even when it was started through PATH or a symbolic
    // link. If it cannot be read, only the installed folder is left to try.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::filesystem::path> candidates;
    if (!ec) {
        std::filesystem::path bin = exe.parent_path();
        // For /opt/game/bin/ridgeback these are /opt/game/bin/content, /opt/game/content and, with
        // the default subfolder, /opt/game/share/ridgeback.
        candidates = {bin / "content", bin.parent_path() / "content", bin.parent_path() / RB_DATA_SUBDIR};
    }
    candidates.emplace_back(RB_INSTALL_CONTENT_DIR);
    // A folder counts as content when it holds settings.yaml, and the first such folder wins.
    for (const auto& c : candidates)
        if (std::filesystem::is_regular_file(c / "settings.yaml", ec)) {
            // Through the build folder's link, faults still name the files as they are.
            std::filesystem::path real = std::filesystem::canonical(c, ec);
            // If the link cannot be resolved, the path as found still works.
            return ec ? c : real;
        }
    return candidates.back();  // not there either: the error names the installed place
}

// The terminal shows only warnings and errors unless one of --verbose, --script, --screenshot or
// --fps is given. A log file that cannot be opened is no reason to stop: the run goes on with the
// terminal alone.
void start_log(const Options& o) {
    if (!o.verbose && o.script.empty() && o.screenshot.empty() && !o.fps) Log::set_echo_level(LogLevel::warning);
    std::filesystem::path dir;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) dir = std::filesystem::path(xdg) / "ridgeback";
    else if (const char* home = std::getenv("HOME"); home && *home) dir = std::filesystem::path(home) / ".local" / "state" / "ridgeback";
    // With neither variable set there is no place for a file, so the log stays on the terminal.
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Only the owner may enter the folder. Errors here are not tested; a folder that cannot be
    // used shows when the file is opened.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::string file = rotate_log_files(dir.string(), "ridgeback", 5);
    if (!Log::open_file(file)) log_warn("cannot write the log file " + file + "; the log goes to the terminal only");
}

// Called before any content is read by init, the content check and the level map, so that scenes
// find their component types registered.
void register_all_components() {
    register_engine_components();
    register_kit_components();
    game::register_game_components();
}

// Only stores the options and settles the content folder. The work that can fail is left to init,
// which can report it.
Program::Program(const Options& o)
    : opt_(o), content_(o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir)) {}

Program::~Program() {
    shutdown();
    // The store closes before its temporary folder goes, or it would find its file gone.
    prefs_.reset();
    // Set only when init made a temporary folder, so a folder given by the user or the player's
    // own is never deleted. The error code keeps remove_all from throwing out of the destructor.
    if (!temp_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir_, ec);
    }
}

// Returns false only when the build settings cannot be read. Failures further on, such as bad
// mission rules or no folder for the store, let the run continue with less.
bool Program::init() {
    register_all_components();
    // Seeded before the kits are installed and a scene is built, so random numbers drawn there
    // repeat as well.
    if (opt_.seed) Random::seed(*opt_.seed);
    Graphics::set_run_override(Graphics::parse(opt_.graphics));

    std::vector<LoadError> errors;
    auto s = load_build_settings(content_, errors);
    if (!s) {
        for (auto& e : errors) log_error(e.str());
        log_error("cannot read the build settings in " + content_.dir().string());
        return false;
    }
    settings_ = *s;
    set_model_content(content_.dir());
    // A map's scene played builds only the level it switches on (the content check, the
    // level pictures and the level maps build them all).
    set_play_includes(&game::LevelSwitch::builds_include);
    start_mark("components, build settings");

    // The first match decides: a folder given by the user, even for a headless run, then a
    // temporary one, then XDG_DATA_HOME, then HOME.
    if (!opt_.data_dir.empty()) {
        data_dir_ = opt_.data_dir;
    } else if (opt_.headless || !opt_.replay.empty()) {
        // Headless runs and replays never touch the player's saves.
        std::string tmpl = (std::filesystem::temp_directory_path() / "ridgeback-XXXXXX").string();
        // mkdtemp writes the final name over its argument, so it needs a buffer of its own ending
        // in a null character.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        // On failure data_dir_ stays empty and the store below is kept in memory, so the run still
        // leaves the player's saves alone.
        if (mkdtemp(buf.data())) {
            temp_dir_ = data_dir_ = buf.data();
        }
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data_dir_ = std::filesystem::path(xdg) / "ridgeback";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data_dir_ = std::filesystem::path(home) / ".local" / "share" / "ridgeback";
    }
    // An empty path also occurs when neither XDG_DATA_HOME nor HOME is set; progress then lasts
    // only as long as the run.
    prefs_ = data_dir_.empty() ? PrefsStore::in_memory() : PrefsStore::open(data_dir_);
    // Lends a plain pointer; prefs_ keeps ownership. The saver and the callbacks below reach the
    // store through it.
    Prefs::set_current(prefs_.get());
    start_mark("store opened");

    KitSetup kit;
    kit.headless = opt_.headless;
    kit.content_dir = content_.dir().string();
    kit.data_dir = data_dir_.string();
    install_kits(kit);
    start_mark("kits");
    load_mission_rules();
    start_mark("mission rules");
    // Static because the engine is given its address and goes on using it after init returns.
    static ProgressSaver saver;
    Engine::get().add_system(&saver);  // last, after every kit's end of frame
    if (opt_.headless && std::getenv("RIDGEBACK_SHOWN_FD")) {
        static FirstFrameSignal first_frame;
        Engine::get().add_system(&first_frame);  // after the saver: the frame's changes are in the file
    }

    Engine& eng = Engine::get();
    // Refuses a name that is not in the build settings, even if such a scene file exists. The
    // function holds this, so the Program must outlive every scene the engine builds through it.
    eng.scene_factory = [this](const std::string& name) -> std::unique_ptr<Scene> {
        bool listed = false;
        for (auto& s : settings_.scenes) listed |= s == name;
        if (!listed) {
            log_error("scene \"" + name + "\" is not in the build's scene list");
            return nullptr;
        }
        return load_scene(content_, name, nullptr, play_includes());
    };
    eng.on_scene_change.push_back([] { Prefs::current().checkpoint(); });
    // A run whose progress is not saved (another copy of the game has the store, the folder
    // cannot be written) tells the player so on every screen, not only in the log.
    eng.on_gui_overlay.push_back([](Gui& gui) {
        const std::string& notice = Prefs::current().notice();
        // An empty notice means the progress is being saved, and nothing is drawn.
        if (notice.empty()) return;
        GuiStyle style;
        style.centered = true;
        style.color = {1.0f, 0.82f, 0.25f, 1.0f};
        gui.styled_label({0, 6, static_cast<float>(gui.screen_width()), 30}, notice, style);
    });
    return true;
}

// Builds the first scene ahead of start without making it current. A second call changes nothing
// while that scene is waiting. It needs a successful init, since the scene list is empty before.
void Program::build_first_scene() {
    if (!first_) first_ = Engine::get().build_scene(settings_.scenes.front());
}

bool Program::start() {
    const std::string& first = settings_.scenes.front();  // the build settings list one at least
    // Uses the scene built ahead if there is one. The move empties first_, so a later start builds
    // a new scene.
    auto scene = first_ ? std::move(first_) : Engine::get().build_scene(first);
    if (!scene) {
        log_error("cannot start: the first scene \"" + first + "\" did not load (" + content_.scene_file(first).string() + ")");
        return false;
    }
    Engine::get().set_scene(std::move(scene));
    return true;
}

// The run's mission rules; a content folder without a rules file has no mission rules.
void Program::load_mission_rules() {
    // The rules are set in every case. A missing or faulty file gives empty rules, and a fault is
    // logged but does not stop the run.
    const auto path = game::MissionRules::file_of(content_);
    std::error_code ec;
    game::MissionRules rules;
    if (std::filesystem::exists(path, ec)) {
        std::vector<LoadError> errors;
        if (auto r = game::MissionRules::load(path, errors))
            rules = std::move(*r);
        else
            for (auto& e : errors) log_error(e.str());
    }
    game::MissionRules::set_current(std::move(rules));
}

// Builds the new scene before replacing the current one, so when the build fails the old scene
// stays and the caller gets false.
bool Program::load_now(const std::string& scene) {
    auto s = Engine::get().build_scene(scene);
    if (!s) return false;
    Engine::get().set_scene(std::move(s));
    return true;
}

// May run more than once: run_headless calls it and the destructor does so again. It saves but
// does not close the store, and does nothing if init never opened one.
void Program::shutdown() {
    if (prefs_) prefs_->save();
}

// Reports to stdout and returns 1 if there was any error; warnings are counted but leave the
// status at 0. One bad scene does not end the check, so a single run covers the whole list.
int run_check_content(const Options& o) {
    register_all_components();
    ContentRoot root(o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir));
    std::vector<LoadError> errors;
    auto settings = load_build_settings(root, errors);
    // The mission rules, which the levels are checked against (a content folder without a
    // rules file has no missions to check).
    std::optional<game::MissionRules> rules;
    const auto rules_file = game::MissionRules::file_of(root);
    std::error_code ec;
    // Faults in the rules file join the same list as the scene errors. If the rules do not load,
    // the mission check is skipped but navigation is still checked.
    if (std::filesystem::exists(rules_file, ec)) rules = game::MissionRules::load(rules_file, errors);
    game::MissionFindings missions;
    int scenes = 0;
    if (settings) {
        for (const std::string& name : settings->scenes) {
            // Built directly, not through the engine's factory, so the filter for play does not
            // apply and all levels of a map are built. The builder must stay alive through the
            // checks, because place asks it where an object came from.
            SceneBuild b(root, name);
            while (!b.step(1 << 20)) {
            }
            // Copied before the scene is taken, so a scene that failed to build still reports why.
            // It is counted as checked too.
            errors.insert(errors.end(), b.errors().begin(), b.errors().end());
            ++scenes;
            std::unique_ptr<Scene> scene = b.take();
            if (!scene) continue;
            auto place = [&](const GameObject& at, const std::string& cls) { return b.place_of(at, cls); };
            if (rules) game::check_missions(*scene, *rules, place, missions);
            game::check_navigation(*scene, place, missions);
        }
    }
    // Merged before printing, so the total and the exit status cover both kinds: three load errors
    // and two mission errors give 5 and status 1.
    errors.insert(errors.end(), missions.errors.begin(), missions.errors.end());
    for (auto& e : errors) std::printf("%s\n", e.str().c_str());
    for (auto& w : missions.warnings) std::printf("warning: %s\n", w.str().c_str());
    std::printf("%d scene(s) checked, %zu error(s), %zu warning(s)\n", scenes, errors.size(), missions.warnings.size());
    return errors.empty() ? 0 : 1;
}

}  // namespace rb
