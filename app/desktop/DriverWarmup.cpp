#include "app/desktop/DriverWarmup.h"

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <cstdlib>
#include <thread>

namespace rb::desktop {

namespace {

struct Warmup {
    std::thread thread;
    Display* display = nullptr;  // written by the thread, read after the join
    ~Warmup() {
        if (thread.joinable()) thread.join();  // a program that ended before its window
    }
};

Warmup& warmup() {
    static Warmup w;
    return w;
}

}  // namespace

void start_driver_warmup() {
    Warmup& w = warmup();
    if (w.thread.joinable() || w.display) return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    // Two connections used from two threads at once: the X library must know before any use.
    if (!XInitThreads()) return;
    w.thread = std::thread([&w] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        glXQueryExtensionsString(d, DefaultScreen(d));
        w.display = d;
    });
}

void finish_driver_warmup() {
    Warmup& w = warmup();
    if (w.thread.joinable()) w.thread.join();
    if (w.display) XCloseDisplay(w.display);
    w.display = nullptr;
}

}  // namespace rb::desktop
