/*
 * Turns the command line into one run: help, option errors, the content check and the map each
 * return early; otherwise a Program is set up and run headless or on the desktop, and that run's
 * result is the exit code.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "app/LevelMap.h"
#include "app/Program.h"
#include "app/StartTrace.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    rb::Options o = rb::parse_options(argc, argv);
    if (o.help) {
        rb::print_help();
        return 0;
    }
    if (!o.errors.empty()) {
        for (auto& e : o.errors) std::fprintf(stderr, "ridgeback: %s\n", e.c_str());
        std::fprintf(stderr, "try ridgeback --help\n");
        return 2;
    }
    if (o.check_content) return rb::run_check_content(o);
    if (!o.map_level.empty()) return rb::run_map(o, o.map_level, o.map_file);
    // The window's graphics driver loads while the program reads its content.
    if (!o.headless) rb::warm_up_desktop();
    if (!o.headless) rb::start_log(o);
    rb::start_mark("log opened");

    rb::Engine::install_quit_signals();
    int rc;
    {
        rb::Program program(o);
        if (!program.init()) return 1;
        rb::start_mark("program");
        rc = o.headless ? rb::run_headless(program, o) : rb::run_desktop(program, o);
        // Lets go of the scene while the Program still exists; the closing brace then destroys the
        // Program before the quit is logged.
        rb::Engine::get().set_scene(nullptr);
    }
    if (const int sig = rb::Engine::quit_signal()) rb::log_info(std::string("quit on SIG") + sigabbrev_np(sig) + "; progress saved");
    return rc;
}
