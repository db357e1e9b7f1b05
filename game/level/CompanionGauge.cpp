/*
 * Polls the CharacterDamage on the same object and passes its hit points to the gauge, with shown_
 * keeping the last value sent so that an unchanged frame costs no powerbarset.
 */
#include "game/level/CompanionGauge.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "kits/shooter/CharacterDamage.h"

namespace game {

namespace {

float hit_points_of(rb::Component& c) {
    auto* body = c.game_object().get_component<rb::CharacterDamage>();
    if (!body) throw rb::ContentError("a companion gauge needs a CharacterDamage on its object");
    return std::max(0.0f, body->hit_points);
}

}  // namespace

void CompanionGauge::start() {
    shown_ = hit_points_of(*this);
    // A character starting at 0 leaves the gauge's own total, so the total is never set to 0.
    if (shown_ > 0) gauge->TotalPoint = shown_;
    gauge->powerbarset(shown_);
}

void CompanionGauge::update() {
    const float hp = hit_points_of(*this);
    if (hp == shown_) return;
    shown_ = hp;
    gauge->powerbarset(hp);
}

void CompanionGauge::describe(rb::ClassBuilder<CompanionGauge>& c) { c.field("gauge", &CompanionGauge::gauge); }

}  // namespace game
