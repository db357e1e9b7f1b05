// Replays fuzz inputs (files or folders of files) through one target, without libFuzzer.
//   fuzz_replay scene|scenario|recording|play|rig PATH...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay scene|scenario|recording|play|rig PATH...\n");
        return 2;
    }
    // Done once before any target runs, as in the libFuzzer entry point, since scenes name their
    // components.
    rb::register_all_components();
    const std::string which = argv[1];
    // All targets share one signature, so the choice comes down to a function pointer; an unknown
    // name gives null and exit status 2.
    auto target = which == "scene"       ? rb::fuzz::scene_file
                  : which == "scenario"  ? rb::fuzz::scenario
                  : which == "recording" ? rb::fuzz::recording
                  : which == "play"      ? rb::fuzz::scenario_play
                  : which == "rig"       ? rb::fuzz::rig
                                         : nullptr;
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    size_t inputs = 0;
    auto run = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Stream buffer iterators keep whitespace and line ends, so the target gets the file's
        // exact bytes. The extra parentheses stop the line from being parsed as a function
        // declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The result is not looked at: a failing input shows by ending the process, as when the
        // recording target calls abort.
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    };
    for (int i = 2; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) run(e.path());
        } else if (fs::exists(p)) {
            run(p);
        }
    }
    std::printf("%zu input(s) replayed through the %s target\n", inputs, argv[1]);
    return 0;
}
