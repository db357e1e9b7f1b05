/*
 * Counts timer down by each frame's delta and rewrites the text. At zero or below, the end message
 * replaces the time just written and the HUD is reached through _instance, which must be set by
 * then.
 */
#include "game/level/gameovertime.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "game/level/UI_Custom.h"

namespace game {

std::string gameovertime::format_time(float seconds) {
    // Held well inside long's range so that a huge scene value cannot overflow the rounding.
    const double held = std::fmax(-1e9, std::fmin(1e9, static_cast<double>(seconds)));
    // Rounding comes before the split, so 59.6 gives 60 and prints "01:00", never "00:60".
    const long total = std::lround(held);
    // The sign is printed separately, so -75 reads "-01:15".
    const long whole = total < 0 ? -total : total;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02ld:%02ld", total < 0 ? "-" : "", whole / 60, whole % 60);
    return buf;
}

void gameovertime::update() {
    timer -= rb::Time::delta_time();
    timeText->text = format_time(timer);
    if (timer <= 0) {
        rb::Time::set_time_scale(0);
        timeText->text = "Game Over";
        UI_Custom::_instance->show_levelFailed();
    }
}

void gameovertime::describe(rb::ClassBuilder<gameovertime>& c) {
    c.field("timeText", &gameovertime::timeText).field("timer", &gameovertime::timer);
}

}  // namespace game
