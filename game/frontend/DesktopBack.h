// The back key (Escape) of the front end in the desktop form, where nothing quits without a
// question: it steps back out of the panel on top, and at the main menu itself it opens the
// same exit confirmation as the EXIT button. Pressed, not held: one press is one step.
// Level selection keeps the back key's rule of doing nothing there.
#pragma once

namespace game {

class Main_Menu;

// Runs the step for one press; returns whether the press did anything.
bool desktop_back(Main_Menu& m);

}  // namespace game
