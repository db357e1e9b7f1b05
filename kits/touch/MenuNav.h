// Menus by keyboard and game controller: while the UI has the pointer (the cursor is free:
// the front end, or any panel with buttons up in a level) the rig's UI names move and press
// the UI focus (engine/ui/Focus.h).
//
//   UI Up, UI Down, UI Left, UI Right   arrows and d-pad; the left stick pushed past half way
//                                       counts as held too. Held, they repeat.
//   UI Next                             Tab (with a Shift held: the other way round)
//   UI Submit                           Enter, pad A: presses the focused widget
//   UI Cancel                           pad B: the menus' back key, as Escape is
//
// It runs at the start of every frame, after the devices are read, so what it presses is
// the game's own doing and a recorded run replays it from the recorded input alone.
#pragma once

namespace rb {

class MenuNav {
public:
    static void begin_frame();
    // True in the frame the menus' back key went down through UI Cancel (Escape itself is
    // read as the key "Escape").
    static bool back_down();
    // True while the menus take the UI names (the cursor is free).
    static bool navigating();
    static void reset();
};

}  // namespace rb
