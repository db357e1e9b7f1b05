// The engine: the clock, the random generator, the active scene and the frame loop.
//
// Frame order: poll input (systems' begin_frame) -> physics steps (fixed_update, trigger
// enters) -> starts and update -> due sequences -> end-of-frame destroys -> pending scene
// switch -> draw (the caller).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace rb {

// Game clock. Scaled time stands still at time scale 0; unscaled time always runs.
class Time {
public:
    static double time();               // game time since start, scaled
    static double unscaled_time();
    static float delta_time();          // this frame, scaled
    static float unscaled_delta_time();
    static float smooth_delta_time();   // scaled, smoothed over recent frames
    static float fixed_delta_time();    // the physics step, 1/50 s
    static float time_scale();
    static void set_time_scale(float s);
    static uint64_t frame_count();
    static bool in_fixed_step();

    // Advances the clock by one frame of real time; the engine calls this.
    static void advance(double real_dt);
    static void reset();

private:
    friend class Engine;
};

// One seeded generator per run, so headless runs repeat exactly.
class Random {
public:
    static constexpr uint64_t k_default_seed = 12345;  // a run without --seed
    static void seed(uint64_t s);
    static int range(int min_inclusive, int max_exclusive);  // min when the range is empty
    static float range(float min_inclusive, float max_inclusive);
    static float value();                                    // [0, 1]
    static Vec3 inside_unit_sphere();
};

// Something outside the object model that takes part in every frame: physics, input,
// audio, ads callbacks. Registered with the engine by the program.
class System {
public:
    virtual ~System() = default;
    virtual void begin_frame() {}                 // before anything else in the frame
    virtual void fixed_step(Scene& /*scene*/) {}  // after the components' fixed_update
    virtual void end_frame() {}                   // after sequences and destroys
    virtual void scene_ending(Scene& /*scene*/) {}
    virtual void scene_started(Scene& /*scene*/) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    static Engine& get();  // the engine of this run (created on first use)

    Scene* scene() const { return scene_.get(); }
    Scene& require_scene() const;
    // Replaces the active scene at once: the old one ends, the new one begins.
    void set_scene(std::unique_ptr<Scene> scene);
    // Builds and activates the named scene at the end of the current frame.
    void request_scene(std::string name);
    bool scene_switch_pending() const { return !pending_scene_.empty(); }
    // Builds a scene from its name (set by the program: scene files). Returns null and logs
    // when it cannot.
    std::function<std::unique_ptr<Scene>(const std::string& name)> scene_factory;
    std::unique_ptr<Scene> build_scene(const std::string& name) const;

    // The immediate-mode GUI that on_gui() draws into each frame (after update); the desktop
    // program sets its own, headless runs a recording one.
    void set_gui(Gui* g) { gui_ = g; }
    Gui* gui() const { return gui_; }

    void add_system(System* s);
    void remove_system(System* s);

    // One frame of real_dt seconds of real time.
    void step(double real_dt);
    uint64_t frames() const;
    // True while step(), set_scene() or build_scene() runs: what happens then is the game's
    // own doing, not outside input.
    bool in_step() const { return in_step_ > 0; }

    // Callbacks the program hooks (flush the store at scene changes and at quit).
    std::vector<std::function<void()>> on_scene_change;
    // Drawn after the scene's own GUI each frame, over every scene (the program's notices).
    std::vector<std::function<void(Gui&)>> on_gui_overlay;

    // The program's quit request (the platform's quit, the window's close button).
    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_ || quit_signal() != 0; }

    // SIGINT, SIGTERM and SIGHUP end the run like the window's close button: the frame loop
    // stops, the store is saved and the program exits as from a normal quit. A second one
    // while the first is being handled ends the process at once.
    static void install_quit_signals();
    static int quit_signal();  // the signal that asked to quit; 0 for none

    // Ends the scene and forgets systems: a fresh engine for the next test.
    void reset();

private:
    void switch_scene_now();
    std::unique_ptr<Scene> scene_;
    std::string pending_scene_;
    std::vector<System*> systems_;
    double physics_accumulator_ = 0;
    bool quit_requested_ = false;
    mutable int in_step_ = 0;
    struct GameCode {
        int& depth;
        explicit GameCode(int& d) : depth(d) { ++depth; }
        ~GameCode() { --depth; }
    };
    Gui* gui_ = nullptr;
};

}  // namespace rb
