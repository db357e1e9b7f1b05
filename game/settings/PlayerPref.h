// The autofire switch. The flag itself is class-level (PlayerPref::AutoFire) and read by the
// control mapping every frame; it is not stored. Creating the component switches autofire
// on whatever the switch looks like, so a fresh scene always starts with it on.
#pragma once

#include "engine/core/Reflect.h"
#include "game/data/ProcessFields.h"

namespace game {

class PlayerPref : public rb::Component, public PlayerPrefStatics {
public:
    rb::ObjectRef toggleon;   // the switch's look in the on position
    rb::ObjectRef toggleoff;  // ... and in the off position

    void awake() override;

    void autofireonbtn();
    void autofireoffbtn();
    void autofiretrue();
    void autofirefalse();

    static void describe(rb::ClassBuilder<PlayerPref>& c);
};

}  // namespace game
