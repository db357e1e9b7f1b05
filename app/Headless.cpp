#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Program.h"
#include "app/Scenario.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "app/ScenarioHooks.h"
#include "engine/ui/Gui.h"

namespace rb {

RecordingGui& headless_gui() {
    static RecordingGui gui;
    return gui;
}

int run_scenario_file(Program& p, const std::string& file, const std::function<void(ScenarioHost&)>& setup) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read scenario %s\n", file.c_str());
        return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    ScenarioHost host;
    host.start = [&] { p.start(); };
    host.load = [&](const std::string& s) { return p.load_now(s); };
    host.clear_prefs = [&] { p.prefs().clear(); };
    add_kit_scenario_hooks(host);
    if (setup) setup(host);
    ScenarioRunner runner(host, file);
    return runner.run(ss.str());
}

int run_headless(Program& p, const Options& o) {
    Engine& eng = Engine::get();
    eng.set_gui(&headless_gui());
    if (o.script.empty()) {
        p.start();
        for (int n = 0; (o.frames < 0 || n < o.frames) && !eng.quit_requested(); ++n) eng.step(k_headless_frame);
        p.shutdown();
        return 0;
    }
    int rc = run_scenario_file(p, o.script, nullptr);
    p.shutdown();
    return rc;
}

}  // namespace rb
