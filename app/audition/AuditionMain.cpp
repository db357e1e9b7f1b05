// ridgeback_audition [--content DIR] NAME|all OUT: renders sound recipes as the desktop
// program synthesises them (content/sounds.yaml), so each can be listened to and measured.
//   NAME OUT.wav   one recipe (a clip, or one pass of a music loop) as a mono 48 kHz WAV
//   all OUT_DIR    every recipe, OUT_DIR/NAME.wav each
// One line a recipe on standard output: NAME, clip or music, the file, its length in seconds,
// its peak and RMS level. Faults in the catalogue are listed on standard error; exit 1 when
// the catalogue cannot be read, a name is unknown or a file cannot be written, 2 on bad use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/Audio.h"
#include "kits/sound/SoundCatalogue.h"

namespace {

constexpr int k_rate = 48000;

int usage() {
    std::fprintf(stderr, "usage: ridgeback_audition [--content DIR] NAME OUT.wav | all OUT_DIR\n");
    return 2;
}

bool render(const rb::SoundRecipe& r, const std::string& file) {
    std::vector<float> s = rb::desktop::synthesise(r, k_rate);
    if (!rb::desktop::AudioOut::write_wav(file, s, k_rate, 1)) {
        std::fprintf(stderr, "ridgeback_audition: cannot write %s\n", file.c_str());
        return false;
    }
    double sum = 0;
    float peak = 0;
    for (float v : s) {
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    double rms = s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
    std::printf("%s %s %s %.3f %.4f %.4f\n", r.name.c_str(), r.music ? "music" : "clip", file.c_str(),
                static_cast<double>(s.size()) / k_rate, static_cast<double>(peak), rms);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path content = "content";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content") {
            if (++i >= argc) return usage();
            content = argv[i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2) return usage();

    const std::filesystem::path file = content / "sounds.yaml";
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "ridgeback_audition: cannot read %s\n", file.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    std::vector<rb::SoundRecipe> recipes = rb::parse_sound_catalogue(text.str(), file.string(), errors);
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!errors.empty()) return 1;

    const std::string& name = args[0];
    const std::string& out = args[1];
    if (name == "all") {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        bool ok = true;
        for (const rb::SoundRecipe& r : recipes) ok = render(r, (std::filesystem::path(out) / (r.name + ".wav")).string()) && ok;
        return ok ? 0 : 1;
    }
    for (const rb::SoundRecipe& r : recipes)
        if (r.name == name) return render(r, out) ? 0 : 1;
    std::fprintf(stderr, "ridgeback_audition: no recipe named %s in %s\n", name.c_str(), file.c_str());
    return 1;
}
