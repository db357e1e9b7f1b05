// Threads for the start's work, made before the graphics driver starts loading. Loading it
// (dlopen of the driver and its code generator) holds the C library's lock on thread-local
// storage for 20 ms and more, and making a thread needs that lock: a thread made while the
// driver loads waits for it. So they are made first, idle, and handed their job later.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rb::desktop {

class StartThread {
public:
    StartThread() = default;
    ~StartThread() { join(); }
    StartThread(const StartThread&) = delete;
    StartThread& operator=(const StartThread&) = delete;

    // Makes the thread, idle (once).
    void make();
    // Hands it its one job (making it first when make() was not called).
    void run(std::function<void()> job);
    // Waits for the job to be done; a thread never given one just ends.
    void join();

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool given_ = false;
};

// The window's start: the first scene's build and the typeface's atlas.
StartThread& menu_thread();
StartThread& atlas_thread();

}  // namespace rb::desktop
