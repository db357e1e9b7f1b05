/*
 * Shakes a transform around a remembered rest position while a request flag is set. update
 * displaces it and runs the remaining time down, while valuereset ends the request after a delay
 * and refills the duration. Both restore the position through settle, and rest_ is meaningful only
 * while displaced_ is true.
 */
#include "game/missions/shakecamera.h"

#include "engine/core/Engine.h"

namespace game {

namespace {
constexpr double k_reset_wait = 1.1;
constexpr float k_duration_after_reset = 0.5f;
}  // namespace

void shakecamera::awake() {
    if (!camTransform) camTransform = rb::TransformRef(&game_object());
}

void shakecamera::update() {
    if (!shakecamerafor) return;
    rb::Transform& t = *camTransform;
    if (shakeDuration > 0) {
        // Each offset is taken from where the shake began, not from the last offset, so the
        // shake never walks the camera away.
        if (!displaced_) {
            rest_ = t.local_position();
            displaced_ = true;
        }
        t.set_local_position(rest_ + rb::Random::inside_unit_sphere() * shakeAmount);
        // A duration of 0.5 lasts about 0.5 s at a factor of 1 and 0.25 s at a factor of 2.
        shakeDuration -= rb::Time::delta_time() * decreaseFactor;
    } else {
        shakeDuration = 0;
        settle();
    }
    start_sequence(valuereset());
}

void shakecamera::settle() {
    if (!displaced_) return;
    displaced_ = false;
    // Looked up again and tested, because the target may be gone by the time a delayed reset gets
    // here.
    if (rb::GameObject* o = camTransform.object()) o->transform().set_local_position(rest_);
}

rb::Sequence shakecamera::valuereset() {
    co_await rb::wait_seconds(k_reset_wait);
    shakeDuration = k_duration_after_reset;
    shakecamerafor = false;
    // Matters when the shake outlasts the wait, as a duration of 2 does at factor 1; otherwise
    // update has already settled and this does nothing.
    settle();
}

void shakecamera::describe(rb::ClassBuilder<shakecamera>& c) {
    c.field("camTransform", &shakecamera::camTransform)
        .field("shakeDuration", &shakecamera::shakeDuration)
        .field("shakeAmount", &shakecamera::shakeAmount)
        .field("decreaseFactor", &shakecamera::decreaseFactor)
        .field("shakecamerafor", &shakecamera::shakecamerafor);
}

}  // namespace game
