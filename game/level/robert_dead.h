// Escort failure: the escorted character's death (its on-die event, wired in the scene)
// removes its body or marker and shows the level-failed screen a second later.
//
// Scene-set: removebody. Keep this component off the removed object, or its one-second
// sequence ends with it.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class robert_dead : public rb::Component {
public:
    rb::ObjectRef removebody;

    void player_Dead();
    rb::Sequence delayLevelFailed();

    static void describe(rb::ClassBuilder<robert_dead>& c);
};

}  // namespace game
