/*
 * Turns a contact into mission steps: the touched object's tag selects a rule, and its steps are
 * handed to run one at a time. A tag without a rule has no effect.
 */
#include "game/missions/tankTrigger.h"

#include "game/missions/MissionRules.h"

namespace game {

// The touched object's tag picks the rule; its steps run in order (tankTriggerSteps.cpp).
void tankTrigger::on_trigger_enter(rb::GameObject& other) {
    const MissionRule* rule = MissionRules::current().find(other.tag());
    if (!rule) return;
    const rb::ObjectRef touched(&other);
    for (const MissionStep& a : rule->steps) run(a, touched);
}

void tankTrigger::describe(rb::ClassBuilder<tankTrigger>& c) {
    c.field("bombbar", &tankTrigger::bombbar)
        .field("uploading", &tankTrigger::uploading)
        .field("flying", &tankTrigger::flying)
        .field("robart", &tankTrigger::robart)
        .field("player", &tankTrigger::player)
        .field("GameplayButtons", &tankTrigger::GameplayButtons);
    // Rules start these sequences by name, so renaming one here breaks the rules that use it.
    // blast_later is not listed because the explode step starts it directly with its arguments.
    c.op("stoplvl1cam1", &tankTrigger::stoplvl1cam1)
        .op("lastcam", &tankTrigger::lastcam)
        .op("lastlevel21ok", &tankTrigger::lastlevel21ok)
        .op("delayLevelComplete_missions", &tankTrigger::delayLevelComplete_missions)
        .op("cctvalaram", &tankTrigger::cctvalaram)
        .op("delayLevelComplete_last", &tankTrigger::delayLevelComplete_last);
}

}  // namespace game
