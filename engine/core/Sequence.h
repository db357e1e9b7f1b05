// Timed sequences: C++20 coroutines that wait in game time.
//
//   Sequence LevelHandler::show_later() {
//       co_await wait_seconds(2);      // game time: scaled, frozen at time scale 0
//       panel->set_active(true);
//   }
//   ...
//   start_sequence(show_later());      // runs up to its first wait at once
//
// A sequence belongs to the component that started it (Component::start_sequence) and ends
// with that component's scene, when its object is deactivated or when the component is
// destroyed. Every start runs its own copy.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace rb {

class Sequence {
public:
    struct promise_type {
        double wake_time = 0;        // game time at which the sequence may go on
        double wake_real_time = -1;  // unscaled time, for real-time waits (<0: unused)
        uint64_t wake_frame = 0;     // never resumes in the frame it suspended in
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // A sequence's frame comes from a pool of freed frames of the same size class: a
        // sequence started every kill or every wave allocates nothing once its size was used.
        static void* operator new(std::size_t n);
        static void operator delete(void* p, std::size_t n) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return bool(h_); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Awaitables. Defined in Sequence.cpp against the engine clock.
struct WaitSeconds {
    double seconds;
    bool real_time;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double s) { return {s, false}; }
inline WaitSeconds wait_real_seconds(double s) { return {s, true}; }
inline WaitSeconds next_frame() { return {0.0, false}; }

}  // namespace rb
