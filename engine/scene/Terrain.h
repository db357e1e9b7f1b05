// Ground as a height field: walked on through Bullet's height-field collider, drawn as a
// mesh coloured by height and steepness, and asked for its height without a ray.
//
// The grid is centred on the object, `width` x `length` metres with a sample every
// `spacing` metres. Its heights are the sum of:
//   heights      an explicit list, row by row along X, (width / spacing + 1) x
//                (length / spacing + 1) numbers (missing: all 0)
//   hills        [x, z, height] each: a smooth round rise (or dip, height < 0) of radius
//                `hill_radius` centred at (x, z) in the object's frame
//   edge_rise    metres the ground climbs over the last `edge_width` metres to the border
//                (a bowl around the play area; 0 leaves the border flat)
// Colours: from `low_color` at the lowest sample to `high_color` at the highest, and
// `cliff_color` on faces at `cliff_slope` degrees and steeper. Characters walk slopes up to
// about 45 degrees and no steeper (see NavSettings and the player's own limit).
//
// The drawn mesh is split into a few children "TerrainBandN", one colour each, so the
// ground costs a handful of draw calls whatever its size.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/HeightField.h"
#include "engine/core/Reflect.h"

namespace rb {

class Terrain : public Component {
public:
    float width = 240;
    float length = 240;
    float spacing = 4;
    std::vector<float> heights;
    std::vector<Vec3> hills;
    float hill_radius = 25;
    float edge_rise = 0;
    float edge_width = 20;
    Color low_color{0.35f, 0.45f, 0.3f, 1};
    Color high_color{0.52f, 0.5f, 0.36f, 1};
    Color cliff_color{0.45f, 0.42f, 0.38f, 1};
    float cliff_slope = 40;
    int32_t bands = 6;

    ~Terrain() override;
    void awake() override;

    // The grid (null before awake or when the fields make no valid grid).
    const std::shared_ptr<const HeightField>& field() const { return field_; }
    // The ground's world height under a world point; false outside the grid.
    bool height_at(const Vec3& world, float& height) const;
    // The active terrain under a world point in the scene, highest first; false when none.
    static bool ground_height(const Scene& scene, const Vec3& world, float& height);

    static void describe(ClassBuilder<Terrain>& c);

private:
    void make_mesh();
    std::shared_ptr<const HeightField> field_;
};

// Builds the grid the fields describe; false with the reason when they do not make one.
bool make_height_field(const Terrain& t, HeightField& out, std::string& error);

}  // namespace rb
