// Buoyancy and drag from a hull mesh.
//
// One physics step of a floating body, with arrays sized once by cache_triangles() and
// reused every step (no allocation after creation):
//
//   transform_triangles(local, world, pos, rot, scale);     // hull into world space
//   split_triangles(world, wet, dry, n_wet, n_dry, height);  // against the wave surface
//   apply_forces(body, wet, n_wet, dry, n_dry, velocity);    // pressure and drag
//
// A triangle that crosses the surface is cut along the waterline into its submerged and dry
// parts (one triangle and a quad, the quad as two triangles), so the submerged volume follows
// the surface closely even for a coarse hull. Pressure on a wet triangle is the water density
// times gravity times the depth of its centre, acting against its outward normal; over a
// closed hull in still water this adds up to the weight of the displaced water, and acting at
// each triangle's centre of pressure it turns the hull about its centre of buoyancy.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rb {

class Rigidbody;

// World point -> height of the water surface there (world y).
using WaveHeight = std::function<float(const Vec3&)>;

struct WaterTriangle {
    Vec3 a, b, c;
    Vec3 center;
    Vec3 normal;      // unit, pointing out of the hull
    float area = 0;
    float depth = 0;         // wet triangles: depth of the centre below the surface (>= 0)
    Vec3 pressure_center;    // wet triangles: where the water's pressure on it acts
};

struct BuoyancySettings {
    float water_density = 1000;  // kg per cubic metre
    float air_density = 1.2f;
    // Drag on a face moving along its normal: linear (N per m/s per m^2) and, for a face
    // pushing into the fluid, quadratic (times the fluid density, per m^2).
    float linear_drag = 400;
    float pressure_drag = 0.5f;
    float air_linear_drag = 0.5f;
};

struct BodyMotion {
    Vec3 velocity;
    Vec3 angular_velocity;  // radians per second
    Vec3 center_of_mass;    // world
    float mass = 1;
};

struct HullForces {
    Vec3 force;     // total, world
    Vec3 torque;    // about the centre of mass
    Vec3 buoyancy;  // the pressure part of `force`
    Vec3 drag;      // the drag part of `force` (after the stability limit)
};

// The triangles of a mesh, three vertices each, in the mesh's own space. Primitive shapes are
// built at the sizes their colliders default to: box 1 x 1 x 1, sphere and cylinder radius 0.5,
// capsule and cylinder 2 tall, plane 1 x 1, cone radius 0.5 and 1 tall.
std::vector<Vec3> mesh_triangles(const MeshData& mesh);

// Caches the triangles (three vertices each) into `local` and sizes the other three arrays
// for every later step. A mesh wound inside out (negative volume) is turned outward. Throws
// ContentError when `vertices` holds no whole triangle.
void cache_triangles(const std::vector<Vec3>& vertices, std::vector<WaterTriangle>& local,
                     std::vector<WaterTriangle>& world, std::vector<WaterTriangle>& wet,
                     std::vector<WaterTriangle>& dry);

// world[i] := local[i] scaled, rotated and moved into place. `world` must be as long as `local`.
void transform_triangles(const std::vector<WaterTriangle>& local, std::vector<WaterTriangle>& world,
                         const Vec3& position, const Quat& rotation, const Vec3& scale = {1, 1, 1});

// Splits `world` into wet and dry triangles; n_wet and n_dry say how many entries are valid.
// Calls `height` once per distinct corner point (triangles share corners). The arrays must have the sizes cache_triangles() gave them.
void split_triangles(const std::vector<WaterTriangle>& world, std::vector<WaterTriangle>& wet,
                     std::vector<WaterTriangle>& dry, uint32_t& n_wet, uint32_t& n_dry,
                     const WaveHeight& height);

// The forces on the hull. `dt` is the step the forces act over: the drag is limited so that it
// can at most stop the body's travel within one step, never throw it back (light bodies stay
// stable).
HullForces compute_forces(const std::vector<WaterTriangle>& wet, uint32_t n_wet,
                          const std::vector<WaterTriangle>& dry, uint32_t n_dry, const BodyMotion& motion,
                          const BuoyancySettings& settings, float gravity, float dt);

// compute_forces() for the rigid body (its centre of mass, spin and mass, the given velocity,
// the physics gravity and step), then applies the result to it. A hull with nothing under
// water is left alone (no air drag), so that it can fall asleep on land.
HullForces apply_forces(Rigidbody& body, const std::vector<WaterTriangle>& wet, uint32_t n_wet,
                        const std::vector<WaterTriangle>& dry, uint32_t n_dry, const Vec3& velocity,
                        const BuoyancySettings& settings = {});

}  // namespace rb
