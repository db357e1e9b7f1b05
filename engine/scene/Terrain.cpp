/*
 * Builds a grid of ground heights from a terrain's fields, then uses that one grid for the
 * collider, the coloured mesh and height look-ups. awake runs the chain: make_height_field fills
 * and checks the grid, the collider is attached, make_mesh sorts the triangles into coloured child
 * objects, and the terrain joins the list that ground_height searches. Later edits to the fields
 * do not reach the stored grid, because only awake sets it. The destructor takes the terrain off
 * the list.
 */
#include "engine/scene/Terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb {

namespace {

float smooth(float t) {
    // Eases from 0 to 1 with no slope at either end, so hills and edges join the ground without a
    // crease: 0.25 gives about 0.16 and 0.5 gives 0.5.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Live terrains, so that height look-ups need no scene walk.
std::vector<Terrain*>& live() {
    static std::vector<Terrain*> v;
    return v;
}

}  // namespace

bool make_height_field(const Terrain& t, HeightField& f, std::string& error) {
    // The comparisons are written negated so that NaN, which fails every comparison, is refused
    // too.
    if (!(t.spacing > 0.05f) || !std::isfinite(t.spacing) || !(t.width >= t.spacing) || !(t.length >= t.spacing) ||
        !std::isfinite(t.width) || !std::isfinite(t.length)) {
        error = "width, length and spacing must be positive, with at least one cell";
        return false;
    }
    // The 1e-3 absorbs a division that lands just under a whole number. A width of 240 at spacing
    // 4 gives 60 cells and so 61 samples. The counts stay in double until the limit is checked,
    // because a huge one would not fit an int.
    const double cols = std::floor(t.width / t.spacing + 1e-3) + 1, rows = std::floor(t.length / t.spacing + 1e-3) + 1;
    if (cols * rows > 4.0e6) {
        error = "more than 4,000,000 samples";
        return false;
    }
    f.columns = static_cast<int>(cols);
    f.rows = static_cast<int>(rows);
    f.spacing = t.spacing;
    const size_t n = static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows);
    if (!t.heights.empty() && t.heights.size() != n) {
        error = "heights has " + std::to_string(t.heights.size()) + " numbers; a " + std::to_string(f.columns) + " x " +
                std::to_string(f.rows) + " grid needs " + std::to_string(n);
        return false;
    }
    f.heights = t.heights.empty() ? std::vector<float>(n, 0.0f) : t.heights;
    const float hx = f.width() * 0.5f, hz = f.length() * 0.5f;
    const float r = std::max(t.hill_radius, 0.01f);
    for (int row = 0; row < f.rows; ++row)
        for (int col = 0; col < f.columns; ++col) {
            const float x = -hx + static_cast<float>(col) * f.spacing, z = -hz + static_cast<float>(row) * f.spacing;
            float& h = f.heights[static_cast<size_t>(row) * static_cast<size_t>(f.columns) + static_cast<size_t>(col)];
            for (const Vec3& hill : t.hills) {
                // A hill packs ground x, ground z and height into x, y and z. With height 10 and
                // radius 25, a sample 12.5 away gains 10 * smooth(0.5) = 5. Overlapping hills add
                // up.
                float d = std::hypot(x - hill.x, z - hill.y);
                if (d < r) h += hill.z * smooth(1 - d / r);
            }
            if (t.edge_rise != 0 && t.edge_width > 0) {
                // The nearer border counts, so corners do not rise twice. With edge_width 20 and
                // edge_rise 8, a sample 10 from the border gains 4 and one on it gains 8.
                float inside = std::min(hx - std::fabs(x), hz - std::fabs(z));  // metres from the border
                h += t.edge_rise * smooth(1 - inside / t.edge_width);
            }
        }
    if (!f.valid()) {
        error = "heights must be finite numbers";
        return false;
    }
    return true;
}

void Terrain::awake() {
    auto f = std::make_shared<HeightField>();
    std::string why;
    // On failure field_ stays null, the object's collider is left as it was and the terrain stays
    // off the live list, so look-ups find no ground here.
    if (!make_height_field(*this, *f, why)) {
        log_warn(game_object().path() + ": Terrain: " + why + "; no ground made");
        return;
    }
    field_ = f;
    ColliderData c;
    c.shape = ColliderShape::heightfield;
    c.heights = field_;
    // The whole collider is replaced below, so a layer already chosen for the object is carried
    // over first.
    if (game_object().collider) c.layer = game_object().collider->layer;
    game_object().collider = c;
    game_object().note_change();
    make_mesh();
    live().push_back(this);
}

Terrain::~Terrain() {
    auto& v = live();
    // Does nothing for a terrain that never registered; for the others it keeps ground_height from
    // following a dangling pointer.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Terrain::make_mesh() {
    std::vector<Vec3> corners;
    std::vector<Color> colors;
    field_->triangles(corners, &colors, low_color, high_color, cliff_color, cliff_slope);
    // Each triangle takes the band of its mean colour's place between low, high and cliff.
    const int n = std::clamp(bands, 1, 16);
    // Slots 0 to n - 1 hold height bands and the extra slot n holds the cliffs.
    std::vector<std::vector<Vec3>> band(static_cast<size_t>(n + 1));
    std::vector<Color> sum(static_cast<size_t>(n + 1), Color{0, 0, 0, 0});
    // The floor on span avoids dividing by zero on flat ground, where the faces that are not
    // cliffs fall into band 0.
    const float lo = field_->min_height(), span = std::max(field_->max_height() - lo, 1e-3f);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        Vec3 nrm = cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]).normalized();
        // The y of a unit normal is the cosine of the face's slope. At cliff_slope 40 the limit is
        // about 0.77, so a 45 degree face, at 0.71, is a cliff.
        bool cliff = nrm.y <= std::cos(std::clamp(cliff_slope, 1.0f, 89.0f) * k_deg2rad);
        float mid = ((corners[i].y + corners[i + 1].y + corners[i + 2].y) / 3 - lo) / span;
        // With 6 bands a mid of 0.5 gives band 3. A mid of 1 would give 6, the cliff slot, hence
        // the min.
        size_t b = cliff ? static_cast<size_t>(n) : static_cast<size_t>(std::min(n - 1, static_cast<int>(mid * static_cast<float>(n))));
        band[b].insert(band[b].end(), {corners[i], corners[i + 1], corners[i + 2]});
        for (int k = 0; k < 3; ++k) {
            const Color& c = colors[i + static_cast<size_t>(k)];
            // Alpha serves as the corner count, which the mean colour is divided by below; empty
            // bands are skipped, so it is not zero there.
            sum[b] = {sum[b].r + c.r, sum[b].g + c.g, sum[b].b + c.b, sum[b].a + 1};
        }
    }
    for (size_t b = 0; b < band.size(); ++b) {
        if (band[b].empty()) continue;
        GameObject& child = scene().create_object("TerrainBand" + std::to_string(b));
        child.set_parent(&game_object(), false);
        MeshData m;
        m.shape = MeshShape::triangles;
        m.color = {sum[b].r / sum[b].a, sum[b].g / sum[b].a, sum[b].b / sum[b].a, 1};
        m.vertices = std::move(band[b]);
        child.mesh = std::move(m);
    }
}

bool Terrain::height_at(const Vec3& world, float& height) const {
    if (!field_ || !is_active_and_enabled()) return false;
    const Transform& t = transform();
    Vec3 s = t.lossy_scale();
    // Undoes position and rotation here and scale in the look-up below, which is why a scale near
    // zero on x or z is refused first.
    Vec3 local = t.rotation().inverse() * (world - t.position());
    if (!(std::fabs(s.x) > 1e-6f) || !(std::fabs(s.z) > 1e-6f)) return false;
    float h = 0;
    if (!field_->height_at(local.x / s.x, local.z / s.z, h)) return false;
    // With the object at y 2 and a y scale of 3, a grid height of 5 gives 17.
    height = t.position().y + h * s.y;  // level terrains are not tilted
    return true;
}

bool Terrain::ground_height(const Scene& scene, const Vec3& world, float& height) {
    bool found = false;
    for (Terrain* t : live()) {
        if (&t->scene() != &scene) continue;
        float h;
        // Where terrains overlap the highest ground wins. Testing found first means the caller's
        // initial height is never compared, and it stays unchanged when nothing is found.
        if (t->height_at(world, h) && (!found || h > height)) {
            height = h;
            found = true;
        }
    }
    return found;
}

void Terrain::describe(ClassBuilder<Terrain>& c) {
    c.field("width", &Terrain::width).field("length", &Terrain::length).field("spacing", &Terrain::spacing);
    c.field("heights", &Terrain::heights).field("hills", &Terrain::hills).field("hill_radius", &Terrain::hill_radius);
    c.field("edge_rise", &Terrain::edge_rise).field("edge_width", &Terrain::edge_width);
    c.field("low_color", &Terrain::low_color).field("high_color", &Terrain::high_color);
    c.field("cliff_color", &Terrain::cliff_color).field("cliff_slope", &Terrain::cliff_slope);
    c.field("bands", &Terrain::bands);
}

}  // namespace rb
