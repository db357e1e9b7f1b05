// The desktop program's side of the player's settings: the window follows the stored display
// mode, size and vsync, frames are capped when vsync is off or missing, and the controls
// screen (F1, or from the settings) lists every binding and rebinds one by the next press.
#pragma once

#include <SDL.h>

#include <string>

namespace rb::desktop {

class DisplayFollower {
public:
    // Applies what changed in the store since the last call (the first applies everything
    // but what the command line fixed: --fullscreen, --size).
    void apply(SDL_Window* window, bool fixed_mode, bool fixed_size, bool repeatable);
    // Sleeps what is left of this frame's share of the frame cap.
    void pace(double frame_start_seconds, double now_seconds) const;
    bool vsync_on() const { return vsync_on_; }

private:
    int mode_ = -1, resolution_ = -1, vsync_ = -1;
    bool vsync_on_ = false;
};

class ControlsScreen {
public:
    // Draws the screen while TouchInput::controls_shown(); returns whether it is up.
    bool draw();
    // While a binding waits for its press, the device event that binds it; true when taken.
    bool capture(const SDL_Event& e);
    bool waiting() const { return !binding_.empty(); }

private:
    std::string binding_;  // the button waiting for a press
    std::string message_;
};

}  // namespace rb::desktop
