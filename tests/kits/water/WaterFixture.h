// A fresh engine with physics and the water kit's components, an empty running scene, and
// a hull helper that runs the buoyancy pipeline by hand.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "kits/registry/KitComponents.h"
#include "kits/water/MeshBuoyancy.h"
#include "tests/engine/Fixture.h"

namespace rb::test {

class WaterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::reset();
        Physics::register_components();
        register_water_components();
        Engine::get().add_system(&Physics::system());
        scene = &new_scene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::reset();
    }
    static void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

    Scene* scene = nullptr;
};

// The four arrays of one hull, sized once.
struct Hull {
    std::vector<WaterTriangle> local, world, wet, dry;
    uint32_t n_wet = 0, n_dry = 0;

    explicit Hull(const std::vector<Vec3>& vertices) { cache_triangles(vertices, local, world, wet, dry); }
    explicit Hull(MeshShape shape) : Hull(mesh_triangles(MeshData{shape, {}, {}, true})) {}

    void place(const Vec3& pos, const Quat& rot = {}, const Vec3& scale = {1, 1, 1},
               const WaveHeight& water = [](const Vec3&) { return 0.0f; }) {
        transform_triangles(local, world, pos, rot, scale);
        split_triangles(world, wet, dry, n_wet, n_dry, water);
    }
    HullForces forces(const BodyMotion& m = {}, const BuoyancySettings& s = {}, float g = 10, float dt = 0.02f) const {
        return compute_forces(wet, n_wet, dry, n_dry, m, s, g, dt);
    }
    float area(const std::vector<WaterTriangle>& v, uint32_t n) const {
        float a = 0;
        for (uint32_t i = 0; i < n; ++i) a += v[i].area;
        return a;
    }
};

// Volume enclosed by triangles (three vertices each), positive when they face outward.
inline float signed_volume(const std::vector<Vec3>& v) {
    float six = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) six += dot(v[i], cross(v[i + 1], v[i + 2]));
    return six / 6;
}

}  // namespace rb::test
