// Fuzz targets that play what they parse: a scenario run by the real program on the mission
// fixture's scenes (a content root of its own, small and quick to load) for a bounded number
// of frames, and the input rig read as the touch kit reads rig.yaml.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Program.h"
#include "app/Scenario.h"
#include "app/ScenarioHooks.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/touch/Rig.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/game/RunState.h"

namespace rb::fuzz {

namespace {

// Frames one input may run at most (frames, seconds and wait-scene added up): a scenario
// that asks for more is parsed but not played.
constexpr long k_max_frames = 600;

long frames_asked(const ScenarioParse& p) {
    long total = 0;
    for (const ScenarioLine& l : p.lines) {
        const std::string& cmd = l.words[0];
        const std::string arg = l.words.size() > 1 ? l.words[1] : std::string();
        if (cmd == "frames") total += std::atol(arg.c_str());
        else if (cmd == "seconds") total += static_cast<long>(std::atof(arg.c_str()) * 60.0 + 1.0);
        else if (cmd == "wait-scene") total += l.words.size() > 2 ? std::atol(l.words[2].c_str()) : 600;
        else if (cmd == "kill-enemies") total += std::atol(arg.c_str());
        else total += 1;
        if (total < 0 || total > k_max_frames) return k_max_frames + 1;
    }
    return total;
}

std::string fixture_content() {
    if (const char* d = std::getenv("RB_FUZZ_CONTENT")) return d;
    return "tests/fixtures/missions";
}

}  // namespace

int scenario_play(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ScenarioParse parsed = parse_scenario(text, "fuzz.scn");
    if (!parsed.errors.empty() || frames_asked(parsed) > k_max_frames) return 0;
    game::test::reset_run_state();
    Options o;
    o.headless = true;
    o.seed = 1;
    o.content_dir = fixture_content();
    {
        Program p(o);
        if (!p.init()) return 0;
        ScenarioHost host;
        host.start = [&] { return p.start(); };
        host.load = [&](const std::string& s) { return p.load_now(s); };
        host.clear_prefs = [&] { p.prefs().clear(); };
        add_kit_scenario_hooks(host);
        ScenarioRunner runner(host, "fuzz.scn");
        // The runner's report goes to stdout: silenced while it plays, then given back.
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, 1);
        const int rc = runner.run(text);
        std::fflush(stdout);
        if (saved >= 0) ::dup2(saved, 1);
        if (saved >= 0) ::close(saved);
        if (null >= 0) ::close(null);
        if (std::getenv("RB_FUZZ_VERBOSE")) std::fprintf(stderr, "played: status %d\n", rc);
        Engine::get().set_scene(nullptr);
    }
    Engine::get().reset();
    Log::clear();
    return 0;
}

int rig(const uint8_t* data, size_t size) {
    Log::set_echo(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    Rig r;
    std::vector<LoadError> errors;
    read_rig_text(text, "fuzz.yaml", r, errors);
    return 0;
}

}  // namespace rb::fuzz
