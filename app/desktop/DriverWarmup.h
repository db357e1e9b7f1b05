// The system's OpenGL driver loaded on a thread of its own while the program starts: on a
// software renderer, loading the driver and its code generator is the longest single step of
// opening the window (about 50 ms here). The thread opens a display connection of its own and
// asks GLX about its screen, which loads the driver; the window's own connection then finds it
// loaded. The connection stays open until the window's context exists (closing it earlier
// could unload the driver again). Without an X display it does nothing.
#pragma once

namespace rb::desktop {

// Starts the loading (once; before any other use of the X library in the process).
void start_driver_warmup();
// Waits for it and closes its connection: after the window's GL context is made.
void finish_driver_warmup();

}  // namespace rb::desktop
