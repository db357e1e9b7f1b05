// A level's time limit: counts down in game time (so it stands still while paused), shows
// the time left as minutes and seconds, and when it runs out freezes the game, shows
// "Game Over" and the level-failed screen (again every frame while it stays active).
//
// Scene-set: timeText. timer (seconds left) defaults to 120.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class gameovertime : public rb::Component {
public:
    rb::CompRef<rb::Text> timeText;
    float timer = 120.0f;

    void update() override;

    // "MM:SS" of `seconds` rounded to a whole second, halves away from zero.
    static std::string format_time(float seconds);

    static void describe(rb::ClassBuilder<gameovertime>& c);
};

}  // namespace game
