// An animation controller reduced to what scenes need: named boolean parameters, and poses
// that objects take while a parameter is set.
//
//   - class: Animator
//     parameters: ["Landing Gear"]          # each starts false
//   ...
//   - class: AnimatorPose                    # on a gear leg, below the Animator
//     parameter: Landing Gear
//     position: [0, -0.6, 0]                 # the pose while the parameter is true
//     rotation: [0, 0, 0]
//     seconds: 1.5                           # time to swing from one pose to the other
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class Animator : public Component {
public:
    std::vector<std::string> parameters;  // the boolean parameters, by name (scene-set)

    // An unknown name is a content fault: a warning in the log, and nothing changes.
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;  // false for an unknown name
    bool has_parameter(std::string_view name) const;

    void awake() override;
    static void describe(ClassBuilder<Animator>& c);

private:
    int index_of(std::string_view name) const;
    std::vector<char> values_;  // parallel to parameters
};

// Moves its object between the local pose it has at creation (parameter false) and the one
// given here (parameter true), at a steady pace. Without `animator`, the nearest Animator on
// the object or above it drives it.
class AnimatorPose : public Component {
public:
    CompRef<Animator> animator;
    std::string parameter;
    Vec3 position;   // local position while the parameter is true
    Vec3 rotation;   // local Euler degrees while the parameter is true
    float seconds = 1;

    void awake() override;
    void update() override;
    float blend() const { return blend_; }  // 0: the creation pose, 1: the given one
    static void describe(ClassBuilder<AnimatorPose>& c);

private:
    Vec3 rest_position_;
    Quat rest_rotation_;
    float blend_ = 0;
};

// Registers Animator and AnimatorPose; called with the engine's other components.
void register_animation_components();

}  // namespace rb
