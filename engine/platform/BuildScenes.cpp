/*
 * Looks a scene number up in the platform's build settings and passes the entry found there to the
 * engine as a request.
 */
#include "engine/platform/BuildScenes.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace rb {

bool request_build_scene(int index) {
    const auto& scenes = Platform::settings().scenes;
    // With three scenes, 0 to 2 pass and 3 is refused; an empty list refuses every index.
    if (index < 0 || static_cast<size_t>(index) >= scenes.size()) {
        log_error("no scene number " + std::to_string(index) + " in the build (it has " +
                  std::to_string(scenes.size()) + ")");
        return false;
    }
    Engine::get().request_scene(scenes[static_cast<size_t>(index)]);
    return true;
}

}  // namespace rb
