// The scene-loading facility: loads a scene over several frames while a loading scene is
// shown, reports progress 0..100, and can hold the loaded scene until asked to activate it.
#pragma once

#include <functional>
#include <string>

namespace rb {

class SceneLoading {
public:
    // Shows `loading_scene`, then builds `target` a little every frame. Without manual
    // activation the target becomes active once built; with it, the target is held, the
    // waiting-to-activate event is raised once, and activate_scene() makes it active.
    // A target that does not exist or fails to build logs an error and returns to the scene
    // that asked for it.
    static void load_level(const std::string& target, bool manual_activation, const std::string& loading_scene);
    static void activate_scene();
    static int progress();  // of the current load, 0..100 (100 when nothing loads)
    static bool loading();
    // Subscribers of the waiting-to-activate event are dropped when a new load starts.
    static void on_waiting_to_activate(std::function<void()> fn);

    static void reset();
};

}  // namespace rb
