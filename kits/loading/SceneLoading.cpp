#include "kits/loading/SceneLoading.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/BuildSettings.h"
#include "engine/scene/SceneFile.h"
#include "kits/loading/LoadingSystem.h"

namespace rb {

namespace {

// A load is spread over this many frames whatever the scene's size, so the progress moves
// and a headless load always ends within a fixed number of frames.
constexpr int k_pace_frames = 20;
// Units of scene building between checks of the pace and the clock.
constexpr size_t k_chunk = 16;

enum class Phase {
    idle,
    starting,  // asked for; the loading scene is shown at the end of the frame
    building,  // the loading scene is up; the target is built a little every frame
    held,      // built, waiting for activate_scene()
};

struct Subscriber {
    std::function<void()> fn;
    uint64_t scene;  // the scene serial it was added in
};

struct LoadingState {
    std::optional<ContentRoot> root;
    std::vector<std::string> scenes;  // the build's scene list
    bool settings_ok = false;
    double frame_budget = 0;

    Phase phase = Phase::idle;
    std::string target, loading_scene, origin;
    bool manual = false;
    std::unique_ptr<SceneBuild> build;
    std::unique_ptr<Scene> held;
    int frames_building = 0;
    int progress = 100;
    bool activate_requested = false;
    uint64_t load_serial = 0;

    std::vector<Subscriber> subscribers;
    uint64_t scene_serial = 0;  // counts scene starts: tells one scene's life from the next
    bool switching = false;     // the scene change under way is ours
};

LoadingState& state() {
    // Never destroyed: a held scene must not outlive the object pools at exit.
    static LoadingState* s = new LoadingState;
    return *s;
}

void switch_to(std::unique_ptr<Scene> scene) {
    LoadingState& s = state();
    s.switching = true;
    Engine::get().set_scene(std::move(scene));
    s.switching = false;
}

void end_load() {
    LoadingState& s = state();
    s.phase = Phase::idle;
    s.build.reset();
    s.held.reset();
    s.subscribers.clear();
    s.activate_requested = false;
    s.progress = 100;
}

bool listed(const std::string& name) {
    auto& v = state().scenes;
    return std::find(v.begin(), v.end(), name) != v.end();
}

// Never a black screen: the player goes back to a fresh copy of the scene that asked.
void fail() {
    LoadingState& s = state();
    std::string origin = s.origin;
    log_error("scene \"" + s.target + "\" could not be loaded" +
              (origin.empty() ? std::string() : "; returning to \"" + origin + "\""));
    end_load();
    if (origin.empty()) return;
    if (auto back = Engine::get().build_scene(origin)) switch_to(std::move(back));
}

void activate() {
    LoadingState& s = state();
    auto scene = std::move(s.held);
    // The subscribers may hold pointers into the loading scene, which ends now.
    end_load();
    switch_to(std::move(scene));
}

void raise_waiting() {
    LoadingState& s = state();
    uint64_t load = s.load_serial;
    // Raised once per load: the list is spent.
    auto subs = std::move(s.subscribers);
    s.subscribers.clear();
    for (auto& sub : subs) {
        if (sub.scene != s.scene_serial || !sub.fn) continue;
        try {
            sub.fn();
        } catch (const std::exception& e) {
            Scene::report_error(nullptr, "waiting-to-activate", e);
        }
        if (s.load_serial != load) return;  // a subscriber started a new load
    }
}

// Built the target: activate it, or hold it and tell the loading scene.
void finish(std::unique_ptr<Scene> scene) {
    LoadingState& s = state();
    s.progress = 100;
    s.held = std::move(scene);
    if (!s.manual) return activate();
    s.phase = Phase::held;
    raise_waiting();
}

// Returns true when the target is complete (or failed).
bool build_some(bool all_at_once) {
    LoadingState& s = state();
    if (!s.build) s.build = std::make_unique<SceneBuild>(*s.root, s.target, play_includes());
    SceneBuild& b = *s.build;
    ++s.frames_building;
    float goal = all_at_once ? 1.0f : std::min(1.0f, static_cast<float>(s.frames_building) / k_pace_frames);
    auto t0 = std::chrono::steady_clock::now();
    while (!b.done()) {
        b.step(all_at_once ? (1u << 20) : k_chunk);
        if (b.progress() >= goal) break;
        if (s.frame_budget > 0 && !all_at_once &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() >= s.frame_budget)
            break;
    }
    if (!b.done()) {
        s.progress = std::min(99, static_cast<int>(b.progress() * 100));
        return false;
    }
    if (!b.ok()) {
        for (auto& e : b.errors()) log_error(e.str());
        fail();
        return true;
    }
    auto scene = b.take();
    s.build.reset();
    finish(std::move(scene));
    return true;
}

void start_now() {
    LoadingState& s = state();
    if (!s.settings_ok) {
        log_error("cannot load scene \"" + s.target + "\": the build settings could not be read");
        return fail();
    }
    if (!listed(s.target)) {
        log_error("scene \"" + s.target + "\" is not in the build's scene list");
        return fail();
    }
    auto loading = Engine::get().build_scene(s.loading_scene);
    if (!loading) {
        log_error("loading scene \"" + s.loading_scene + "\" could not be loaded; loading \"" + s.target +
                  "\" without it");
        // Nothing is on screen to ask for activation, so the target is not held.
        s.manual = false;
        build_some(true);
        return;
    }
    uint64_t load = s.load_serial;
    switch_to(std::move(loading));
    if (s.load_serial != load) return;  // the loading scene itself asked for another load
    // Building starts next frame, after the loading scene's components have started and
    // subscribed: even a tiny target cannot be ready before they listen.
    s.phase = Phase::building;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The system: all scene switches of a load happen here, at the frame boundary, where no
// component's code is on the stack.

void LoadingSystem::end_frame() {
    LoadingState& s = state();
    uint64_t load = s.load_serial;
    if (s.phase == Phase::starting) {
        start_now();
        return;
    }
    if (s.phase == Phase::building && !build_some(false)) return;
    if (s.load_serial == load && s.phase == Phase::held && s.activate_requested) activate();
}

void LoadingSystem::scene_started(Scene& /*scene*/) {
    LoadingState& s = state();
    ++s.scene_serial;
    // Someone else changed the scene (a direct load): that choice stands over ours.
    if (!s.switching && s.phase != Phase::idle) {
        log_warn("loading of scene \"" + s.target + "\" abandoned: another scene was started");
        end_load();
    }
}

LoadingSystem& loading_system() {
    static LoadingSystem* sys = new LoadingSystem;
    return *sys;
}

// ---------------------------------------------------------------------------------------
// The facility

void SceneLoading::load_level(const std::string& target, bool manual_activation, const std::string& loading_scene) {
    LoadingState& s = state();
    // A load replacing one under way returns, on failure, to where the first began: the
    // loading scene is not where the player came from.
    if (s.phase == Phase::idle) {
        Scene* current = Engine::get().scene();
        s.origin = current ? current->name() : std::string();
    }
    end_load();
    s.phase = Phase::starting;
    s.target = target;
    s.loading_scene = loading_scene;
    s.manual = manual_activation;
    s.frames_building = 0;
    s.progress = 0;
    ++s.load_serial;
}

void SceneLoading::activate_scene() {
    LoadingState& s = state();
    if (s.phase == Phase::held) s.activate_requested = true;
}

int SceneLoading::progress() { return state().progress; }

bool SceneLoading::loading() { return state().phase != Phase::idle; }

void SceneLoading::on_waiting_to_activate(std::function<void()> fn) {
    LoadingState& s = state();
    s.subscribers.push_back({std::move(fn), s.scene_serial});
}

bool SceneLoading::set_content(const std::string& content_dir) {
    LoadingState& s = state();
    s.root.emplace(content_dir);
    std::vector<LoadError> errors;
    auto settings = load_build_settings(*s.root, errors);
    for (auto& e : errors) log_error(e.str());
    s.settings_ok = settings.has_value();
    s.scenes = settings ? settings->scenes : std::vector<std::string>{};
    return s.settings_ok;
}

void SceneLoading::set_frame_time_budget(double seconds) { state().frame_budget = std::max(0.0, seconds); }

void SceneLoading::reset() {
    LoadingState& s = state();
    end_load();
    s = LoadingState{};
}

}  // namespace rb
