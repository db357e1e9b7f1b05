#include "engine/core/Sequence.h"

#include "engine/core/Engine.h"

namespace rb {

namespace {

// Frames up to 4 KiB in 64-byte classes; bigger ones (none today) go to the heap each time.
// Each thread keeps its own free lists. Under AddressSanitizer every frame is a heap block of
// its own, so that a use after the end is still caught.
constexpr std::size_t k_class_bytes = 64;
constexpr std::size_t k_classes = 64;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_pooled = false;
#else
constexpr bool k_pooled = true;
#endif

struct FreeFrame {
    FreeFrame* next;
};

// Frames of the classes up to this size are made ahead, this many of each, when a thread
// first runs a sequence: a routine's first run (a kill's, a level's late trigger) then takes
// a frame made behind the loading screen, not one from the heap in the middle of play.
constexpr std::size_t k_ahead_classes = 16;  // 1 KiB
constexpr int k_ahead_frames = 8;

struct FramePool {
    FreeFrame* free[k_classes] = {};
    bool open = true;  // false once the thread's pool is gone: frames ended later go to the heap
    FramePool() {
        if (!k_pooled) return;
        for (std::size_t c = 1; c <= k_ahead_classes; ++c)
            for (int k = 0; k < k_ahead_frames; ++k) {
                auto* f = static_cast<FreeFrame*>(::operator new(c * k_class_bytes));
                f->next = free[c];
                free[c] = f;
            }
    }
    ~FramePool() {
        open = false;
        for (FreeFrame*& head : free)
            while (head) ::operator delete(std::exchange(head, head->next));
    }
};

thread_local FramePool t_frames;

std::size_t size_class(std::size_t n) { return (n + k_class_bytes - 1) / k_class_bytes; }

}  // namespace

void* Sequence::promise_type::operator new(std::size_t n) {
    const std::size_t c = size_class(n);
    if (!k_pooled || c >= k_classes) return ::operator new(n);
    if (FreeFrame* f = t_frames.free[c]) {
        t_frames.free[c] = f->next;
        return f;
    }
    return ::operator new(c * k_class_bytes);
}

void Sequence::promise_type::operator delete(void* p, std::size_t n) noexcept {
    const std::size_t c = size_class(n);
    if (!k_pooled || c >= k_classes || !t_frames.open) return ::operator delete(p);
    auto* f = static_cast<FreeFrame*>(p);
    f->next = t_frames.free[c];
    t_frames.free[c] = f;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wake_frame = Time::frame_count() + 1;
    if (real_time) {
        p.wake_real_time = Time::unscaled_time() + seconds;
    } else {
        p.wake_real_time = -1;
        p.wake_time = Time::time() + seconds;
    }
}

}  // namespace rb
