/*
 * Runs the game without a window, driven by a scenario file, a bot, a replay or plain frame
 * stepping. A scenario goes through run_scenario_file, which gives the runner a set of callbacks
 * into the program. Other runs go through a journal that is asked before each engine step and told
 * after it, and is ended before the program shuts down. They share one recording GUI, which has to
 * be set on the engine before the first scene starts.
 */
#include <cstdio>

#include "app/Program.h"
#include "app/RunJournal.h"
#include "app/bot/Bot.h"
#include "engine/core/FileRead.h"
#include "app/Scenario.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "app/ScenarioHooks.h"
#include "engine/ui/Gui.h"

namespace rb {

// One object for the whole process, so the engine may keep its address.
RecordingGui& headless_gui() {
    static RecordingGui gui;
    return gui;
}

// Returns 2 when the file cannot be read, otherwise the runner's result. The caller's setup comes
// after the kit hooks, so it sees a filled host; an empty function is skipped.
int run_scenario_file(Program& p, const std::string& file, const std::function<void(ScenarioHost&)>& setup) {
    FileRead f = read_file(file, k_max_scenario_file);
    if (!f) {
        std::fprintf(stderr, "cannot read scenario %s: it %s\n", file.c_str(), f.message.c_str());
        return 2;
    }
    ScenarioHost host;
    host.start = [&] { return p.start(); };
    host.load = [&](const std::string& s) { return p.load_now(s); };
    host.clear_prefs = [&] { p.prefs().clear(); };
    add_kit_scenario_hooks(host);
    if (setup) setup(host);
    ScenarioRunner runner(host, file);
    return runner.run(f.text);
}

int run_headless(Program& p, const Options& o) {
    Engine& eng = Engine::get();
    eng.set_gui(&headless_gui());
    if (o.script.empty()) {
        std::unique_ptr<Bot> bot;
        if (!o.bot.empty()) {
            BotTarget t;
            std::string error;
            if (!BotTarget::parse(o.bot, t, error)) {
                std::fprintf(stderr, "ridgeback: %s\n", error.c_str());
                return 2;
            }
            bot = std::make_unique<Bot>(t, o.seed.value_or(Random::k_default_seed));
        }
        // Every bot run is recorded: by default beside the working folder.
        Options opt = o;
        if (bot && opt.record.empty()) opt.record = "ridgeback-bot-" + o.bot + ".replay";
        // Only the default name is changed: bot target survival:3 gives
        // ridgeback-bot-survival-3.replay. A name given by the user keeps its colons.
        for (char& c : opt.record)
            if (bot && o.record.empty() && c == ':') c = '-';
        RunJournal journal(p, opt);
        if (int rc = journal.begin(bot ? "bot " + o.bot : "play", false)) return rc;
        eng.set_gui(&Journal::wrap_gui(headless_gui()));
        if (bot) std::printf("%s\n", Bot::header().c_str());
        if (!p.start()) {
            journal.end();
            p.shutdown();
            return 1;
        }
        // A negative frame count sets no limit; 0 starts the scene but steps nothing.
        for (int n = 0; (o.frames < 0 || n < o.frames) && !eng.quit_requested(); ++n) {
            if (bot) {
                // The bot acts before the step, and a finished bot leaves before the journal takes
                // another frame.
                bot->before_frame();
                if (bot->done()) break;
            }
            double dt = k_headless_frame;
            if (!journal.frame(dt)) break;
            eng.step(dt);
            journal.after_frame();
        }
        journal.end();
        p.shutdown();
        if (journal.replaying()) std::printf("replay finished after %llu frames\n", static_cast<unsigned long long>(Journal::frames()));
        if (bot) return bot->all_complete() ? 0 : 1;
        return 0;
    }
    int rc = run_scenario_file(p, o.script, nullptr);
    p.shutdown();
    return rc;
}

}  // namespace rb
