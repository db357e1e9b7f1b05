/*
 * Answers look-ups on a grid of ground heights and turns the grid into coloured triangles.
 * height_at() and normal_at() both go through locate(), which turns a point into a cell and a
 * fraction within it, and then work on whichever of the cell's two triangles holds the point.
 * triangles() cuts cells along the same diagonal, so the drawn surface matches the queried one.
 * Nothing is cached: these three run valid() first, which reads through the heights, so even a
 * single look-up costs more on a larger grid.
 */
#include "engine/core/HeightField.h"

#include <algorithm>
#include <cmath>

namespace rb {

bool HeightField::valid() const {
    if (columns < 2 || rows < 2 || !(spacing > 0) || !std::isfinite(spacing)) return false;
    // Both counts are at least 2 by now, so the casts cannot wrap a negative, and the product is
    // formed in size_t rather than int.
    if (heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) return false;
    return std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); });
}

float HeightField::sample(int column, int row) const {
    // Needs a filled grid: with no columns the upper bound would be -1, and std::clamp is
    // undefined when the bounds cross.
    column = std::clamp(column, 0, columns - 1);
    row = std::clamp(row, 0, rows - 1);
    return heights[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

float HeightField::min_height() const {
    return heights.empty() ? 0 : *std::min_element(heights.begin(), heights.end());
}

float HeightField::max_height() const {
    return heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
}

namespace {

// The cell under a point and where in it the point lies (0..1 on each axis).
bool locate(const HeightField& f, float x, float z, int& c, int& r, float& u, float& v) {
    if (!f.valid()) return false;
    // With 5 columns 2 m apart the width is 8, so x = 1 gives gx = 2.5: column 2, u = 0.5.
    float gx = (x + f.width() * 0.5f) / f.spacing;
    float gz = (z + f.length() * 0.5f) / f.spacing;
    // Written as !(gx >= 0) so that NaN is turned away too, before the casts to int.
    if (!(gx >= 0) || !(gz >= 0) || gx > static_cast<float>(f.columns - 1) || gz > static_cast<float>(f.rows - 1))
        return false;
    // The far edge belongs to the last cell: of 5 columns, gx = 4 gives c = 3 and u = 1, which
    // keeps c + 1 on the grid.
    c = std::min(static_cast<int>(gx), f.columns - 2);
    r = std::min(static_cast<int>(gz), f.rows - 2);
    u = gx - static_cast<float>(c);
    v = gz - static_cast<float>(r);
    return true;
}

}  // namespace

bool HeightField::height_at(float x, float z, float& height) const {
    int c, r;
    float u, v;
    if (!locate(*this, x, z, c, r, u, v)) return false;
    const float h00 = sample(c, r), h10 = sample(c + 1, r), h01 = sample(c, r + 1), h11 = sample(c + 1, r + 1);
    // Each half is a plane measured from its own right-angled corner. On the diagonal, where u + v
    // = 1, both formulas give h10 * u + h01 * v, so there is no step between them.
    if (u + v <= 1)
        height = h00 + (h10 - h00) * u + (h01 - h00) * v;
    else
        height = h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
    return true;
}

Vec3 HeightField::normal_at(float x, float z) const {
    int c, r;
    float u, v;
    if (!locate(*this, x, z, c, r, u, v)) return {0, 1, 0};
    const float h00 = sample(c, r), h10 = sample(c + 1, r), h01 = sample(c, r + 1), h11 = sample(c + 1, r + 1);
    float dx, dz;  // rise per metre along X and Z on the triangle
    if (u + v <= 1) {
        dx = (h10 - h00) / spacing;
        dz = (h01 - h00) / spacing;
    } else {
        dx = (h11 - h01) / spacing;
        dz = (h11 - h10) / spacing;
    }
    return Vec3{-dx, 1, -dz}.normalized();
}

void HeightField::triangles(std::vector<Vec3>& out, std::vector<Color>* colors, const Color& low, const Color& high,
                            const Color& cliff, float cliff_slope) const {
    out.clear();
    if (colors) colors->clear();
    if (!valid()) return;
    const float x0 = -width() * 0.5f, z0 = -length() * 0.5f;
    // The floor on the span keeps flat ground from dividing by zero; it then takes the `low`
    // colour.
    const float lo = min_height(), span = std::max(max_height() - lo, 1e-3f);
    const float cliff_at = std::clamp(cliff_slope, 16.0f, 89.0f);
    // The clamp to 16 degrees or more keeps the fade's start above 0. At 40 degrees the fade runs
    // from 25, so n.y goes from about 0.906 to 0.766.
    const float cos_cliff = std::cos(cliff_at * k_deg2rad), cos_fade = std::cos((cliff_at - 15) * k_deg2rad);
    auto corner = [&](int c, int r) { return Vec3{x0 + static_cast<float>(c) * spacing, sample(c, r), z0 + static_cast<float>(r) * spacing}; };
    auto mix = [](const Color& a, const Color& b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    out.reserve(static_cast<size_t>(columns - 1) * static_cast<size_t>(rows - 1) * 6);
    auto emit = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
        out.insert(out.end(), {a, b, c});
        if (!colors) return;
        Vec3 n = cross(b - a, c - a).normalized();
        // Steepness fades in over the last 15 degrees before a cliff.
        float steep = std::clamp((cos_fade - n.y) / std::max(1e-3f, cos_fade - cos_cliff), 0.0f, 1.0f);
        for (const Vec3* p : {&a, &b, &c}) colors->push_back(mix(mix(low, high, (p->y - lo) / span), cliff, steep));
    };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            Vec3 p00 = corner(c, r), p10 = corner(c + 1, r), p01 = corner(c, r + 1), p11 = corner(c + 1, r + 1);
            // Counter-clockwise from above (+Y): x right, z towards the viewer.
            emit(p00, p01, p10);
            emit(p10, p01, p11);
        }
}

}  // namespace rb
