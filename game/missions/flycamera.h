// An intro of three camera shots, run once from the first frame the object is active: the
// on-screen buttons and crosshair are hidden, camera1 gives way to camera2 after `delay`,
// camera2 to camera3 after `delay2`, and after `delay3` camera3 goes off and extraobj, the
// buttons and the crosshair come on. Deactivating the object before then stops it there.
//
// Scene-set: every field.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class flycamera : public rb::Component {
public:
    rb::ObjectRef camera1;
    rb::ObjectRef camera2;
    rb::ObjectRef camera3;
    rb::ObjectRef convasbutton;
    rb::ObjectRef Crosshair;
    rb::ObjectRef extraobj;
    float delay = 0;
    float delay2 = 0;
    float delay3 = 0;

    void start() override;
    rb::Sequence delayforcamera();

    static void describe(rb::ClassBuilder<flycamera>& c);
};

}  // namespace game
