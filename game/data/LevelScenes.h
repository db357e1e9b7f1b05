// Which gameplay scene to load, from the build settings (content/settings.yaml): the scene of
// each map (`map_scenes`; survival plays on map 1) and the scene that holds each story level
// (`level_scenes`). Nothing else in the game names a gameplay scene.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// The scene of map 1 or 2. A map the settings do not name is logged and loads nothing ("").
std::string map_scene(int32_t map);

// The scene that holds a story level. A level the table does not name is logged and stays on
// the first map's scene.
std::string scene_of_level(int32_t level);

// The name of a story level's file in content/levels, and of its include: line ("Level07").
std::string level_file(int32_t level);

// Whether `scene` is the scene of a map (where levels and survival are played).
bool is_map_scene(const std::string& scene);

}  // namespace game
