/*
 * Parks a thread on a condition variable until run() hands it a job or join() wakes it without
 * one; job_ and given_ pass between the two threads under mutex_.
 */
#include "app/desktop/StartThreads.h"

#include <utility>

namespace rb::desktop {

void StartThread::make() {
    if (thread_.joinable()) return;
    given_ = false;
    thread_ = std::thread([this] {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // The flag is what counts, not the notify: a job handed over before the thread gets
            // here is still seen, and a stray wake-up goes back to waiting.
            wake_.wait(lock, [this] { return given_; });
            job = std::move(job_);
        }
        if (job) job();
    });
}

void StartThread::run(std::function<void()> job) {
    make();
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        given_ = true;
    }
    wake_.notify_one();
}

void StartThread::join() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        given_ = true;  // without a job, it ends
    }
    wake_.notify_one();
    thread_.join();
    job_ = nullptr;
}

StartThread& menu_thread() {
    static StartThread t;
    return t;
}

StartThread& atlas_thread() {
    static StartThread t;
    return t;
}

}  // namespace rb::desktop
