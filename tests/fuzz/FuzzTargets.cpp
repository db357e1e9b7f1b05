#include "tests/fuzz/FuzzTargets.h"

#include <cstdlib>
#include <string>

#include "app/Scenario.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneFile.h"
#include "kits/touch/Journal.h"

namespace rb::fuzz {

namespace {
const ContentRoot& root() {
    // Prefab names in fuzzed scenes resolve against the shipped content.
    static ContentRoot r(std::getenv("RB_CONTENT_DIR") ? std::getenv("RB_CONTENT_DIR") : "content");
    return r;
}
}  // namespace

int scene_file(const uint8_t* data, size_t size) {
    Log::set_echo(false);
    std::string text(reinterpret_cast<const char*>(data), size);
    SceneBuild b(root(), "Fuzz", text, "fuzz.yaml");
    while (!b.step(64)) {
    }
    auto scene = b.take();
    if (scene) scene->begin();
    Log::clear();
    return 0;
}

int scenario(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_scenario(text, "fuzz.scn");
    (void)parsed;
    return 0;
}

int recording(const uint8_t* data, size_t size) {
    Recording r;
    std::string error;
    bool ok = read_recording(std::string_view(reinterpret_cast<const char*>(data), size), r, error);
    // Either a whole recording or a message, never both and never neither.
    if (ok == !error.empty()) std::abort();
    return 0;
}

}  // namespace rb::fuzz
