// How the bot finds its way: the one place that knows about the world's paths. Today it
// steers straight at the goal and sidesteps what the body would run into; a navigation mesh
// takes its place behind the same call.
#pragma once

#include "engine/core/Math.h"

namespace rb {

class GameObject;

class BotNavigation {
public:
    virtual ~BotNavigation() = default;
    // The direction (horizontal, unit length) to walk from `from` towards `to` this frame;
    // `self` is the walker's body, which the look-ahead passes through.
    virtual Vec3 direction(const GameObject& self, const Vec3& from, const Vec3& to) = 0;
};

// Straight at the goal; when the body would meet a wall within a few metres, along the wall
// on one side (the side that opens soonest) until the way to the goal is clear again.
class StraightNavigation : public BotNavigation {
public:
    Vec3 direction(const GameObject& self, const Vec3& from, const Vec3& to) override;

private:
    float side_ = 1;         // the side it goes round an obstacle, kept until the way is clear
    bool going_round_ = false;
};

}  // namespace rb
