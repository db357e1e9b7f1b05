// Intros made of camera shots. Each runs once from the first frame its object is active: the
// on-screen buttons and crosshair are hidden, then every step waits its seconds of game time
// and switches its objects off, then its others on. Deactivating the object stops it where
// it is. CameraShots runs the steps; flycamera and flycamera2 are the two intros the scenes
// use, each only naming its fields and listing its steps.
//
// Scene-set: every field. (convasbutton is the scenes' spelling.)
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class CameraShots : public rb::Component {
public:
    rb::ObjectRef convasbutton;  // the on-screen buttons
    rb::ObjectRef Crosshair;

    void start() override;
    rb::Sequence delayforcamera();

protected:
    struct Step {
        float wait = 0;
        std::vector<rb::ObjectRef> off, on;
    };
    virtual std::vector<Step> steps() const = 0;
};

// Three shots: camera1 gives way to camera2 after `delay`, camera2 to camera3 after
// `delay2`; after `delay3` camera3 goes off and extraobj, the buttons and the crosshair come on.
class flycamera : public CameraShots {
public:
    rb::ObjectRef camera1, camera2, camera3;
    rb::ObjectRef extraobj;
    float delay = 0, delay2 = 0, delay3 = 0;

    static void describe(rb::ClassBuilder<flycamera>& c);

protected:
    std::vector<Step> steps() const override;
};

// Two shots: after `delay1` camera2 and obj come on; after `delay2` camera1, camera2 and obj2
// go off and the buttons and crosshair come back. obj is left on.
class flycamera2 : public CameraShots {
public:
    rb::ObjectRef camera1, camera2;
    rb::ObjectRef obj, obj2;
    float delay1 = 0, delay2 = 0;

    static void describe(rb::ClassBuilder<flycamera2>& c);

protected:
    std::vector<Step> steps() const override;
};

}  // namespace game
