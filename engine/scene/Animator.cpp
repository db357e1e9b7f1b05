/*
 * Keeps named on/off flags in one component and lets others blend their object between a rest pose
 * and a target pose by one flag. Flags are stored by their index in parameters; AnimatorPose polls
 * its flag on each update and moves its blend towards 0 or 1.
 */
#include "engine/scene/Animator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb {

// A name listed twice resolves to its first entry.
int Animator::index_of(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] == name) return static_cast<int>(i);
    return -1;
}

// resize keeps flags that were set before this ran and only fills in the missing ones with 0.
void Animator::awake() { values_.resize(parameters.size(), 0); }

bool Animator::has_parameter(std::string_view name) const { return index_of(name) >= 0; }

void Animator::set_bool(std::string_view name, bool value) {
    int i = index_of(name);
    if (i < 0) {
        log_warn("Animator on " + game_object().path() + " has no parameter \"" + std::string(name) + "\"");
        return;
    }
    // Parameters may be set before the object ever became active.
    if (values_.size() != parameters.size()) values_.resize(parameters.size(), 0);
    values_[static_cast<size_t>(i)] = value ? 1 : 0;
}

bool Animator::get_bool(std::string_view name) const {
    int i = index_of(name);
    // An unknown name, or a flag read before values_ was sized, is false without a warning.
    if (i < 0 || static_cast<size_t>(i) >= values_.size()) return false;
    return values_[static_cast<size_t>(i)] != 0;
}

void Animator::describe(ClassBuilder<Animator>& c) { c.field("parameters", &Animator::parameters); }

void AnimatorPose::awake() {
    rest_position_ = transform().local_position();
    rest_rotation_ = transform().local_rotation();
    if (!animator) {
        // The search starts at this object itself, so the nearest Animator up the parent chain
        // wins.
        for (GameObject* o = &game_object(); o; o = o->parent())
            if (Animator* a = o->get_component<Animator>()) {
                animator = CompRef<Animator>(a);
                break;
            }
    }
}

void AnimatorPose::update() {
    const Animator& a = *animator;  // none found is a content fault, reported each frame
    float target = a.get_bool(parameter) ? 1.0f : 0.0f;
    if (blend_ == target) return;
    // seconds is the time for a full blend: at 0.5 with a frame of 0.1 the step is 0.2. Zero or
    // less jumps in one update.
    float step = seconds > 0 ? Time::delta_time() / seconds : 1.0f;
    blend_ = move_towards(blend_, target, step);
    // Blends from the stored rest pose, not the current one, so steps don't accumulate error.
    transform().set_local_position(lerp(rest_position_, position, blend_));
    transform().set_local_rotation(slerp(rest_rotation_, Quat::euler(rotation), blend_));
}

void AnimatorPose::describe(ClassBuilder<AnimatorPose>& c) {
    c.field("animator", &AnimatorPose::animator)
        .field("parameter", &AnimatorPose::parameter)
        .field("position", &AnimatorPose::position)
        .field("rotation", &AnimatorPose::rotation)
        .field("seconds", &AnimatorPose::seconds);
}

void register_animation_components() {
    ClassRegistry::add<Animator>("Animator");
    ClassRegistry::add<AnimatorPose>("AnimatorPose");
}

}  // namespace rb
