// An intro of two camera shots, run once from the first frame the object is active: the
// on-screen buttons and crosshair are hidden; after `delay1` camera2 and obj come on; after
// `delay2` camera1, camera2 and obj2 go off and the buttons and crosshair come back. obj is
// left on. Deactivating the object before then stops it there.
//
// Scene-set: every field.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class flycamera2 : public rb::Component {
public:
    rb::ObjectRef camera1;
    rb::ObjectRef camera2;
    rb::ObjectRef obj;
    rb::ObjectRef obj2;
    rb::ObjectRef convasbutton;
    rb::ObjectRef Crosshair;
    float delay1 = 0;
    float delay2 = 0;

    void start() override;
    rb::Sequence delayforcamera();

    static void describe(rb::ClassBuilder<flycamera2>& c);
};

}  // namespace game
