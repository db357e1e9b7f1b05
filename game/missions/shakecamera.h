// A camera shake on request: while shakecamerafor is set, camTransform jumps to a random
// point within shakeAmount of where it stood when the shake began, every frame, until
// shakeDuration has run down (decreaseFactor per second of game time); then it is put back
// there. Every frame of the request also starts a valuereset, which 1.1 s later clears the
// request and restores shakeDuration to 0.5.
//
// Scene-set: camTransform (empty: this object's own transform), shakeDuration,
// shakeAmount, decreaseFactor. shakecamerafor is set by whoever wants a shake.
#pragma once

#include "engine/core/Reflect.h"

namespace game {

class shakecamera : public rb::Component {
public:
    rb::TransformRef camTransform;
    float shakeDuration = 0.5f;
    float shakeAmount = 0.5f;
    float decreaseFactor = 1.0f;
    bool shakecamerafor = false;

    void awake() override;
    void update() override;

    rb::Sequence valuereset();

    static void describe(rb::ClassBuilder<shakecamera>& c);

private:
    void settle();  // back to where the shake began, if it moved the transform
    bool displaced_ = false;
    rb::Vec3 rest_;
};

}  // namespace game
