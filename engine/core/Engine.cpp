/*
 * Drives the game frame by frame and holds the process-wide clock, random generator and quit
 * signal. Engine::step advances the clock, cuts the scaled frame time into fixed physics steps,
 * then updates the active scene and draws its GUI, with the registered systems' hooks around that
 * work. A scene requested by name waits in pending_scene_ until the frame's end, while set_scene
 * swaps at once. Apart from the atomic signal number this shared state has no locking, so it
 * belongs to one thread.
 */
#include "engine/core/Engine.h"

#include <signal.h>

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/ui/Gui.h"

namespace rb {

namespace {
// Written by the signal handler: a lock-free atomic is safe to store to there.
std::atomic<int> g_quit_signal{0};
// An atomic that used a lock could deadlock if the signal arrived while the interrupted code held
// it.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_quit_signal(int sig) {
    int none = 0;
    // Only the first signal is stored, so quit_signal() keeps naming it. A second one, of the same
    // or another kind, gets its default action back and is raised again; it stays blocked while
    // its own handler runs, so it takes effect when the handler returns.
    if (!g_quit_signal.compare_exchange_strong(none, sig)) {
        // Asked twice: the first request is not being served, so stop now.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
}
}  // namespace

void Engine::install_quit_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int Engine::quit_signal() { return g_quit_signal.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// Time

namespace {
struct Clock {
    double time = 0;
    double unscaled_time = 0;
    float delta = 0;
    float unscaled_delta = 0;
    float smooth_delta = 1.0f / 60.0f;
    float scale = 1;
    uint64_t frames = 0;
    bool in_fixed = false;
};
Clock& clock() {
    static Clock c;
    return c;
}
constexpr float k_fixed_step = 1.0f / 50.0f;
// Beyond this many physics steps in one frame the backlog is dropped: a slow frame slows
// the game down instead of snowballing into ever longer frames.
constexpr int k_max_steps_per_frame = 8;
}  // namespace

double Time::time() { return clock().time; }
double Time::unscaled_time() { return clock().unscaled_time; }
// Inside a physics step this gives the fixed 0.02 s, elsewhere the scaled frame time, so the same
// component code works in both.
float Time::delta_time() { return clock().in_fixed ? k_fixed_step : clock().delta; }
float Time::unscaled_delta_time() { return clock().unscaled_delta; }
float Time::smooth_delta_time() { return clock().smooth_delta; }
float Time::fixed_delta_time() { return k_fixed_step; }
float Time::time_scale() { return clock().scale; }
void Time::set_time_scale(float s) { clock().scale = std::max(0.0f, s); }
uint64_t Time::frame_count() { return clock().frames; }
bool Time::in_fixed_step() { return clock().in_fixed; }

void Time::advance(double real_dt) {
    Clock& c = clock();
    c.frames++;
    c.unscaled_delta = static_cast<float>(real_dt);
    c.unscaled_time += real_dt;
    c.delta = static_cast<float>(real_dt * c.scale);
    c.time += real_dt * c.scale;
    // A moving average that takes a fifth of each new frame: after steady frames of 1/60 s, one of
    // 1/30 s moves it from 0.0167 to 0.02.
    c.smooth_delta = c.smooth_delta * 0.8f + c.delta * 0.2f;
}

void Time::reset() { clock() = Clock{}; }

// ---------------------------------------------------------------------------------------
// Random

namespace {
std::mt19937_64& rng() {
    static std::mt19937_64 g(Random::k_default_seed);
    return g;
}
}  // namespace

void Random::seed(uint64_t s) { rng().seed(s); }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The distribution includes both its ends, hence the -1: range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int64_t> d(lo, static_cast<int64_t>(hi) - 1);
    return static_cast<int>(d(rng()));
}

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    std::uniform_real_distribution<float> d(lo, hi);
    return std::min(d(rng()), hi);
}

float Random::value() { return range(0.0f, 1.0f); }

// Draws points in the cube from -1 to 1 until one falls inside the sphere, which keeps the spread
// even. About half the tries fail, so the count of numbers drawn varies, but it repeats for the
// same seed.
Vec3 Random::inside_unit_sphere() {
    for (;;) {
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.length_sq() <= 1.0f) return p;
    }
}

// ---------------------------------------------------------------------------------------
// Engine

Engine::Engine() = default;
Engine::~Engine() = default;

Engine& Engine::get() {
    static Engine e;
    return e;
}

Scene& Engine::require_scene() const {
    if (!scene_) throw ContentError("no scene is loaded");
    return *scene_;
}

void Engine::set_scene(std::unique_ptr<Scene> next) {
    GameCode busy(in_step_);
    // These hooks, and scene_ending below, run while the old scene is still whole.
    for (auto& f : on_scene_change) f();
    if (scene_) {
        for (System* s : systems_) s->scene_ending(*scene_);
        scene_->end();
        scene_.reset();
    }
    // Time left over from the old scene must not turn into physics steps of the new one.
    physics_accumulator_ = 0;
    scene_ = std::move(next);
    if (scene_) {
        for (System* s : systems_) s->scene_started(*scene_);
        scene_->begin();
    }
}

void Engine::request_scene(std::string name) { pending_scene_ = std::move(name); }

std::unique_ptr<Scene> Engine::build_scene(const std::string& name) const {
    GameCode busy(in_step_);
    if (!scene_factory) {
        log_error("cannot load scene \"" + name + "\": no scene source");
        return nullptr;
    }
    return scene_factory(name);
}

void Engine::switch_scene_now() {
    // Emptied before the build, so that a request made while the new scene is built or begins is
    // kept for the end of a later frame.
    std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    auto next = build_scene(name);
    if (!next) {
        log_error("scene \"" + name + "\" could not be loaded; staying in the current scene");
        return;
    }
    set_scene(std::move(next));
}

void Engine::add_system(System* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Engine::remove_system(System* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

uint64_t Engine::frames() const { return Time::frame_count(); }

void Engine::step(double real_dt) {
    GameCode busy(in_step_);
    Time::advance(real_dt);
    for (System* s : systems_) s->begin_frame();
    if (Scene* sc = scene_.get()) {
        sc->run_starts();
        physics_accumulator_ += Time::delta_time();
        int steps = 0;
        // The remainder carries over: a frame of 0.05 s runs two steps and leaves 0.01 s. The
        // small tolerance keeps float rounding from delaying a step that is due. A frame of 0.5 s
        // runs eight steps and drops the other 0.34 s.
        while (physics_accumulator_ + 1e-7 >= k_fixed_step) {
            if (steps == k_max_steps_per_frame) {
                physics_accumulator_ = 0;
                break;
            }
            physics_accumulator_ -= k_fixed_step;
            clock().in_fixed = true;
            sc->fixed_update();
            for (System* s : systems_) s->fixed_step(*sc);
            clock().in_fixed = false;
            ++steps;
            if (scene_.get() != sc) break;
        }
        sc->run_starts();
        sc->update();
        sc->resume_sequences();
        if (gui_) {
            gui_->begin_frame();
            sc->gui(*gui_);
            for (auto& draw : on_gui_overlay) draw(*gui_);
        }
        sc->flush_destroys();
    }
    for (System* s : systems_) s->end_frame();
    // Comes last because the switch destroys the scene that sc points to.
    if (!pending_scene_.empty()) switch_scene_now();
}

void Engine::reset() {
    // Goes first, while the systems and hooks are still registered to hear that the scene ends.
    set_scene(nullptr);
    pending_scene_.clear();
    systems_.clear();
    on_scene_change.clear();
    on_gui_overlay.clear();
    scene_factory = nullptr;
    physics_accumulator_ = 0;
    quit_requested_ = false;
}

}  // namespace rb
