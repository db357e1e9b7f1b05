/*
 * Turns map and level numbers into scene names by building a settings key such as "map_scenes.1"
 * and looking it up on each call, with map 1's scene as the fallback for a level that has no
 * entry.
 */
#include "game/data/LevelScenes.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace game {

std::string map_scene(int32_t map) {
    const std::string key = "map_scenes." + std::to_string(map);
    std::string scene = rb::Platform::setting(key);
    if (scene.empty()) rb::log_error("no gameplay scene for map " + std::to_string(map) + " in " + key);
    return scene;
}

std::string scene_of_level(int32_t level) {
    const std::string key = "level_scenes." + std::to_string(level);
    std::string scene = rb::Platform::setting(key);
    if (!scene.empty()) return scene;
    std::string first = map_scene(1);
    rb::log_warn("no gameplay scene for level " + std::to_string(level) + " in " + key + ", loading " + first);
    return first;
}

std::string level_file(int32_t level) {
    char name[24];
    // Pads to two digits: 7 gives "Level07", 21 gives "Level21".
    std::snprintf(name, sizeof name, "Level%02d", static_cast<int>(level));
    return name;
}

bool is_map_scene(const std::string& scene) {
    // An unset map reads as "", which an empty `scene` would match, hence the emptiness test on a
    // match.
    for (int32_t map : {1, 2})
        if (scene == rb::Platform::setting("map_scenes." + std::to_string(map))) return !scene.empty();
    return false;
}

}  // namespace game
