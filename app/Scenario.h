// The headless scenario runner: one command a line, '#' comments. The whole file is parsed
// before anything runs, so a typo fails at once with its line.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/SceneFile.h"

namespace rb {

struct ScenarioLine {
    int line = 0;
    std::vector<std::string> words;  // quoted words keep their text without the quotes
    std::vector<bool> quoted;
};

struct ScenarioParse {
    std::vector<ScenarioLine> lines;
    std::vector<std::string> errors;  // "FILE:LINE: what is wrong"
};

ScenarioParse parse_scenario(const std::string& text, const std::string& file);

// What the runner needs from the program: how to start it as a player would, how to load a
// scene directly, and the hooks that the kits add (input, physics, ads...).
struct ScenarioHost {
    std::function<bool()> start;  // false: the first scene did not load
    std::function<bool(const std::string& scene)> load;
    std::function<void()> clear_prefs;
    // Extra commands registered by kits: return false when the command is not theirs.
    // A returned text is a failure message ("expected ..., got ...").
    std::vector<std::function<bool(const ScenarioLine&, std::string& failure)>> commands;
    // Extra `expect` kinds: same contract, called with the words after "expect".
    std::vector<std::function<bool(const ScenarioLine&, std::string& failure)>> expects;
    // Names of the extra commands and expect kinds, for the parse-time check.
    std::vector<std::string> command_names;
    std::vector<std::string> expect_names;
    // One frame of 1/60 s. Unset: the engine steps alone (headless); the desktop program
    // also draws the frame in its window.
    std::function<void()> frame;
    // A device control (see TouchInput::feed_device) set to a value: `press` and `pad` feed
    // through it. Unset (headless): straight into the touch kit; the desktop program turns
    // it into SDL events of its window (keys; a virtual game controller's buttons and axes).
    std::function<void(const std::string& control, float value)> device;
    // `pad attach` / `pad detach`: a game controller plugged in or pulled out. Returns a
    // failure text or "". Unset (headless): attaching needs nothing; detaching lets go of
    // every pad control, as the desktop does when a controller goes.
    std::function<std::string(bool attach)> pad;
    // `point TARGET`: the pointer moved onto the middle of a widget (reference-canvas pixels).
    // Unset (headless): the touch kit's pointer is set there.
    std::function<void(Vec2 canvas)> point;
    // `screenshot FILE`: writes a PNG of what the window shows; returns a failure text or "".
    // Unset (headless): the command is logged and skipped, so shot scenarios play headless too.
    std::function<std::string(const std::string& file)> screenshot;
};

class ScenarioRunner {
public:
    ScenarioRunner(ScenarioHost& host, std::string file);
    // Runs the whole scenario; prints failures and the closing "N passed, N failed" line.
    // Returns the process exit status.
    int run(const std::string& text);

    int passed() const { return passed_; }
    int failed() const { return failed_; }

private:
    void execute(const ScenarioLine& l);
    void expect(const ScenarioLine& l);
    void pass() { ++passed_; }
    void fail(const ScenarioLine& l, const std::string& msg);
    GameObject* target(const std::string& t, std::string& why) const;
    void frames(int n);

    ScenarioHost& host_;
    std::string file_;
    int passed_ = 0;
    int failed_ = 0;
    size_t log_cursor_ = 0;
};

// Resolves a scenario TARGET (`Class.field[k]`, `/Path`, `@Name`, `@Name/k`) in the active
// scene, as the runner's own commands do; null with the reason in `why` when it names nothing.
// Kit hooks use it for their commands' targets.
GameObject* scenario_target(const std::string& t, std::string& why);

// One frame of the scenario being played, drawn when it plays in the window (kit commands
// that pass frames use it); the engine's step when no scenario runs.
void scenario_frame();

// The frame length of headless runs.
constexpr double k_headless_frame = 1.0 / 60.0;

}  // namespace rb
