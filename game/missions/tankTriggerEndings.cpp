// tankTrigger's timed endings: each waits once in game time, then does its effect. Every
// start runs its own copy; they stop with the component's object.
#include "engine/core/Engine.h"
#include "game/level/UI_Custom.h"
#include "game/missions/tankTrigger.h"

namespace game {

void tankTrigger::complete() {
    UI_Custom* hud = UI_Custom::_instance.get();
    if (!hud) throw rb::ContentError("no UI_Custom instance to show the level-complete panel");
    hud->show_levelComplete();
}

rb::Sequence tankTrigger::stoplvl1cam1() {
    co_await rb::wait_seconds(2);
    show_child("lvl1car1", 1, false);
}

rb::Sequence tankTrigger::lastcam() {
    co_await rb::wait_seconds(5);
    complete();
}

rb::Sequence tankTrigger::lastlevel21ok() {
    co_await rb::wait_seconds(30);
    complete();
}

rb::Sequence tankTrigger::delayLevelComplete_missions() {
    co_await rb::wait_seconds(6);
    complete();
}

rb::Sequence tankTrigger::cctvalaram() {
    co_await rb::wait_seconds(2);
    show_child("alarm", 0, true);
    show_child("alarmenemy1", 0, true);
    show_child("StopButton", 0, true);
}

rb::Sequence tankTrigger::delayLevelComplete_last() {
    co_await rb::wait_seconds(50);
    field_object(flying, "flying").set_active(false);
    complete();
}

}  // namespace game
