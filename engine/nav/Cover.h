// Cover points: places marked in a level (or in a building kit piece) to fight from behind
// something. Characters look them up and hold one each; see NpcAI's `cover_range`.
//
// Scene fields: height [1] m, how high what it hides behind reaches.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class CoverPoint : public Component {
public:
    float height = 1.0f;

    void on_enable() override;
    void on_disable() override;
    static void describe(ClassBuilder<CoverPoint>& c);

    // The points live now, in the order they became so.
    static const std::vector<CoverPoint*>& all();
    // Who holds this point (null when free); one holder at a time.
    const void* holder() const { return holder_; }
    bool claim(const void* who);
    void release(const void* who);
    // Whether standing here hides the lower body from someone at `from`: a ray from the
    // point at half the cover's height meets level geometry (the navigation's layers) first.
    bool hides_from(const Vec3& from) const;

private:
    const void* holder_ = nullptr;
};

void register_nav_components();

}  // namespace rb
