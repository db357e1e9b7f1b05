// A grid of ground heights: terrain for collision (Bullet's height-field shape), drawing and
// cheap height look-ups that need no ray.
//
// Samples lie `spacing` metres apart, `columns` along X and `rows` along Z, row by row
// (index = row * columns + column). The grid is centred on its object's origin in X and Z;
// a height is metres above the origin. Each cell is two triangles split along the diagonal
// from its (column + 1, row) corner to its (column, row + 1) corner, as the collision shape
// splits it, so height_at() is exactly the surface that rays and bodies meet.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace rb {

struct HeightField {
    int columns = 0;
    int rows = 0;
    float spacing = 1;
    std::vector<float> heights;

    bool valid() const;  // at least 2 x 2 finite samples, a positive spacing
    float width() const { return static_cast<float>(columns - 1) * spacing; }   // along X
    float length() const { return static_cast<float>(rows - 1) * spacing; }     // along Z
    float sample(int column, int row) const;  // clamped to the grid
    float min_height() const;
    float max_height() const;
    // The surface at a point in the grid's own frame (x, z from its centre); false outside.
    bool height_at(float x, float z, float& height) const;
    // The upward unit normal of the triangle under (x, z); straight up outside.
    Vec3 normal_at(float x, float z) const;
    // The surface as triangles (three corners each, counter-clockwise seen from above) in the
    // grid's own frame, and for each corner its colour from `low`/`high` by height and
    // `cliff` by steepness (fully at `cliff_slope` degrees and above).
    void triangles(std::vector<Vec3>& corners, std::vector<Color>* colors = nullptr, const Color& low = {},
                   const Color& high = {}, const Color& cliff = {}, float cliff_slope = 40) const;
};

}  // namespace rb
