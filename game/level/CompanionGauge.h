// Feeds an escorted character's hit points to its gauge (powerbar): the gauge's total is the
// character's hit points at the start, and each frame in which they have changed the gauge
// is set to them (never below 0, so that the gauge empties and its text clears at death).
//
// Sits on the character's root beside its CharacterDamage. Scene-set: gauge.
#pragma once

#include "engine/core/Reflect.h"
#include "game/level/powerbar.h"

namespace game {

class CompanionGauge : public rb::Component {
public:
    rb::CompRef<powerbar> gauge;

    void start() override;
    void update() override;

    static void describe(rb::ClassBuilder<CompanionGauge>& c);

private:
    float shown_ = 0;
};

}  // namespace game
