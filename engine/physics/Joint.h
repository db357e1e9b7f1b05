// A joint holding an object's body to another's (a ragdoll's neck and hips). It takes hold
// once both have bodies in the world, at the places they stand then, and lets go when either
// body leaves the world (or is rebuilt: then it takes hold again where they stand).
//   body: the other object (with a collider and a Rigidbody)
//   kind [cone]: cone (turns within a cone, and twists) or hinge (turns about one axis)
//   pivot: where they meet, in this object's space
//   axis [1, 0, 0]: in this object's space; the hinge's axis, or the cone's middle
//   swing [30] degrees: the cone's half-angle, or the hinge's reach either way
//   twist [20] degrees: cone only, the turn about the axis either way
// The joined bodies do not collide with each other.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace rb {

enum class JointKind { cone, hinge };

class Joint : public Component {
public:
    ObjectRef body;
    JointKind kind = JointKind::cone;
    Vec3 pivot;
    Vec3 axis{1, 0, 0};
    float swing = 30;
    float twist = 20;
    static void describe(ClassBuilder<Joint>& c);
};

}  // namespace rb
