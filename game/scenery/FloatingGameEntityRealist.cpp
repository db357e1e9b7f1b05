/*
 * Prepares hull triangles once in awake(), then on each physics step moves them to world space,
 * splits them at the water surface and applies forces to the body. The triangle buffers are kept
 * as members and reused between steps, and the wave height function is shared by all instances.
 */
#include "game/scenery/FloatingGameEntityRealist.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "kits/water/Ocean.h"

namespace game {

using rb::Vec3;

rb::WaveHeight FloatingGameEntityRealist::realist;

float FloatingGameEntityRealist::averaged_wave_height(const Vec3& p) {
    // The live ocean and the game time once for the three samples.
    const rb::Ocean* o = rb::Ocean::current();
    // Without a live ocean the water lies flat at height 0.
    if (!o) return 0.0f;
    const double t = rb::Time::time();
    return (o->height_at(p + Vec3{-0.1f, 0, -0.1f}, t) + o->height_at(p + Vec3{0.1f, 0, -0.1f}, t) +
            o->height_at(p + Vec3{0, 0, 0.1f}, t)) /
           3.0f;
}

void FloatingGameEntityRealist::awake() {
    FloatingBody::awake();
    // Set just when empty, so a function installed earlier stays in use.
    if (!realist) realist = &FloatingGameEntityRealist::averaged_wave_height;
    const rb::GameObject& source = buoyancyMesh ? *buoyancyMesh : game_object();
    if (!source.mesh) throw rb::ContentError(source.path() + " has no mesh to float on");
    rb::cache_triangles(rb::mesh_triangles(*source.mesh), _triangles, worldBuffer, wetTris, dryTris);
}

void FloatingGameEntityRealist::fixed_update() {
    FloatingBody::fixed_update();
    // Without a rigid body creation has said so already; nothing to float.
    rb::Rigidbody* rb_body = body_or_null();
    // A sleeping body is skipped, so no forces are computed for it until it wakes.
    if (!rb_body || rb_body->sleeping()) return;
    const rb::Transform& t = transform();
    rb::transform_triangles(_triangles, worldBuffer, t.position(), t.rotation(), t.lossy_scale());
    // The split needs world positions, since the waves are sampled there; the counts it fills tell
    // apply_forces() how much of each buffer belongs to this step.
    rb::split_triangles(worldBuffer, wetTris, dryTris, nbrWet, nbrDry, realist);
    rb::apply_forces(*rb_body, wetTris, nbrWet, dryTris, nbrDry, velocity(), settings());
}

void FloatingGameEntityRealist::describe(rb::ClassBuilder<FloatingGameEntityRealist>& c) {
    c.field("buoyancyMesh", &FloatingGameEntityRealist::buoyancyMesh);
    describe_base(c);
}

}  // namespace game
