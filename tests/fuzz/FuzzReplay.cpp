// Replays fuzz inputs (files or folders of files) through one target, without libFuzzer.
//   fuzz_replay scene|scenario|recording PATH...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/scene/SceneFile.h"
#include "tests/fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay scene|scenario|recording PATH...\n");
        return 2;
    }
    rb::register_engine_components();
    auto target = std::strcmp(argv[1], "scene") == 0      ? rb::fuzz::scene_file
                  : std::strcmp(argv[1], "recording") == 0 ? rb::fuzz::recording
                                                           : rb::fuzz::scenario;
    size_t inputs = 0;
    auto run = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
