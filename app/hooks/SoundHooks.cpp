#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <memory>

#include "app/ScenarioHooks.h"
#include "kits/sound/Sound.h"

namespace rb {

// `expect sound NAME`: NAME was played since the previous `expect sound` matched, so a
// scenario can check a sequence of sounds the way `expect log` checks lines.
void add_sound_hooks(ScenarioHost& host) {
    // expect master-volume V: the sound facility's master volume (what the volume sliders set).
    host.expects.push_back([](const ScenarioLine& l, std::string& failure) {
        if (l.words[1] != "master-volume") return false;
        char* end = nullptr;
        double want = l.words.size() == 3 ? std::strtod(l.words[2].c_str(), &end) : 0;
        if (l.words.size() != 3 || !end || *end) {
            failure = "expected \"expect master-volume NUMBER\"";
            return true;
        }
        if (std::fabs(Sound::master_volume() - want) > 0.005)
            failure = "expected master volume " + l.words[2] + ", got " + std::to_string(Sound::master_volume());
        return true;
    });
    host.expect_names.push_back("master-volume");
    auto cursor = std::make_shared<size_t>(Sound::played().size());
    host.expect_names.push_back("sound");
    host.expects.push_back([cursor](const ScenarioLine& l, std::string& failure) {
        if (l.words.size() < 2 || l.words[1] != "sound") return false;
        if (l.words.size() != 3) {
            failure = "expected expect sound NAME, got " + std::to_string(l.words.size() - 2) + " argument(s)";
            return true;
        }
        const std::string& want = l.words[2];
        const auto& played = Sound::played();
        size_t from = std::min(*cursor, played.size());
        auto it = std::find(played.begin() + static_cast<std::ptrdiff_t>(from), played.end(), want);
        if (it != played.end()) {
            *cursor = static_cast<size_t>(it - played.begin()) + 1;
            return true;
        }
        std::string got;
        for (size_t i = from; i < played.size(); ++i) got += (got.empty() ? "" : ", ") + ("\"" + played[i] + "\"");
        failure = "expected sound \"" + want + "\", got " + (got.empty() ? "nothing new" : got);
        return true;
    });
}

}  // namespace rb
