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
    // Scene switches happen at the end of the frame (never inside the call), so the
    // component that asked may go on with its own steps after the call. A load started
    // while another is under way replaces it.
    static void load_level(const std::string& target, bool manual_activation, const std::string& loading_scene);
    // Takes effect at the end of the frame; does nothing unless a target is held.
    static void activate_scene();
    static int progress();  // of the current load, 0..100 (100 when nothing loads)
    static bool loading();
    // Subscribers of the waiting-to-activate event are dropped when a new load starts.
    // A subscriber belongs to the scene that was active when it subscribed and is never
    // called once that scene has ended.
    static void on_waiting_to_activate(std::function<void()> fn);

    // Where scene files and the build's scene list (settings.yaml) are read from. Returns
    // false, with the faults logged, when the build settings cannot be read.
    static bool set_content(const std::string& content_dir);
    // Wall-clock seconds of building per frame before a frame is drawn (0: no limit; a
    // load is then paced by frames alone, which is what headless runs want).
    static void set_frame_time_budget(double seconds);

    static void reset();
};

}  // namespace rb
