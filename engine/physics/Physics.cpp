#include "engine/physics/Physics.h"

#include <memory>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/physics/Joint.h"
#include "engine/physics/TriggerRelay.h"
#include "engine/physics/World.h"

namespace rb {

namespace {

using physics::Body;
using physics::key_of;
using physics::to_bt;
using physics::to_rb;
using physics::World;

constexpr Vec3 k_default_gravity{0, -9.81f, 0};

class PhysicsSystem : public System {
public:
    void fixed_step(Scene& scene) override;
    void scene_started(Scene& scene) override;
    void scene_ending(Scene& scene) override;
};

struct State {
    // Shared so that a step keeps its world alive when a trigger handler ends the scene.
    std::shared_ptr<World> world;
    Vec3 gravity = k_default_gravity;
    std::unordered_set<uint64_t> disabled;  // objects whose collider is switched off
    uint32_t crowd_layers = 0;
    PhysicsSystem system;
};

State& state() {
    // Never destroyed: a world left at exit must not be torn down after the object pools
    // its bodies point into.
    static State& s = *new State;
    return s;
}

// The world of the engine's scene, made on first use (tests and tools may query physics
// without the system installed).
std::shared_ptr<World> world_for(Scene* scene) {
    State& st = state();
    if (!scene) return nullptr;
    if (!st.world || st.world->scene() != scene) st.world = std::make_shared<World>(*scene, st.gravity, st.disabled, st.crowd_layers);
    return st.world;
}

std::shared_ptr<World> current_world() { return world_for(Engine::get().scene()); }

// A world brought up to date with the scene, for a query. Once a frame: a full sync costs
// about as much as forty ray casts, and a frame makes dozens of queries.
int onlookers = 0;

// A query calls no game code, so the world cannot go while one runs: a plain pointer, and
// no shared count moved on every ray.
World* synced_world() {
    State& st = state();
    Scene* scene = Engine::get().scene();
    World* w = st.world && st.world->scene() == scene ? st.world.get() : world_for(scene).get();
    if (w && onlookers == 0 && w->synced_frame() != Time::frame_count()) w->sync(false);
    return w;
}

}  // namespace

Physics::Onlooker::Onlooker() { ++onlookers; }
Physics::Onlooker::~Onlooker() { --onlookers; }

namespace {

void PhysicsSystem::fixed_step(Scene& scene) {
    if (auto w = world_for(&scene)) w->step(Time::fixed_delta_time());
}

void PhysicsSystem::scene_started(Scene& scene) { world_for(&scene); }

void PhysicsSystem::scene_ending(Scene& scene) {
    State& st = state();
    if (st.world && st.world->scene() == &scene) st.world.reset();
    st.disabled.clear();
}

// The body behind a Rigidbody component, when its object is in the engine's scene's world.
btRigidBody* rigid_of(const Rigidbody& rb) {
    if (Engine::get().scene() != &rb.scene()) return nullptr;
    auto w = current_world();
    Body* b = w ? w->ensure(rb.game_object()) : nullptr;
    return b ? b->rigid_body() : nullptr;
}

// Forces act on dynamic bodies only; a kinematic body goes where code puts it.
btRigidBody* dynamic_of(const Rigidbody& rb) {
    btRigidBody* r = rigid_of(rb);
    return r && !r->isStaticOrKinematicObject() ? r : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::awake() {
    if (!game_object().collider || game_object().collider->shape == ColliderShape::none)
        log_warn(game_object().path() + ": a Rigidbody needs a collider on the same object; it stays where code puts it");
}

Vec3 Rigidbody::velocity() const {
    btRigidBody* r = rigid_of(*this);
    return r ? to_rb(r->getLinearVelocity()) : Vec3{};
}

void Rigidbody::set_velocity(const Vec3& v) {
    if (btRigidBody* r = dynamic_of(*this)) {
        r->setLinearVelocity(to_bt(v));
        r->activate(true);
    }
}

Vec3 Rigidbody::angular_velocity() const {
    btRigidBody* r = rigid_of(*this);
    return r ? to_rb(r->getAngularVelocity()) : Vec3{};
}

void Rigidbody::set_angular_velocity(const Vec3& v) {
    if (btRigidBody* r = dynamic_of(*this)) {
        r->setAngularVelocity(to_bt(v));
        r->activate(true);
    }
}

void Rigidbody::add_force(const Vec3& f, ForceMode mode) {
    btRigidBody* r = dynamic_of(*this);
    if (!r) return;
    const btScalar m = 1 / r->getInvMass();
    switch (mode) {
        case ForceMode::force: r->applyCentralForce(to_bt(f)); break;
        case ForceMode::acceleration: r->applyCentralForce(to_bt(f) * m); break;
        case ForceMode::impulse: r->applyCentralImpulse(to_bt(f)); break;
        case ForceMode::velocity_change: r->applyCentralImpulse(to_bt(f) * m); break;
    }
    r->activate(true);
}

void Rigidbody::add_force_at_position(const Vec3& f, const Vec3& world_point, ForceMode mode) {
    btRigidBody* r = dynamic_of(*this);
    if (!r) return;
    const btScalar m = 1 / r->getInvMass();
    const btVector3 rel = to_bt(world_point) - r->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::force: r->applyForce(to_bt(f), rel); break;
        case ForceMode::acceleration: r->applyForce(to_bt(f) * m, rel); break;
        case ForceMode::impulse: r->applyImpulse(to_bt(f), rel); break;
        case ForceMode::velocity_change: r->applyImpulse(to_bt(f) * m, rel); break;
    }
    r->activate(true);
}

void Rigidbody::add_torque(const Vec3& t, ForceMode mode) {
    btRigidBody* r = dynamic_of(*this);
    if (!r) return;
    switch (mode) {
        case ForceMode::force: r->applyTorque(to_bt(t)); break;
        case ForceMode::impulse: r->applyTorqueImpulse(to_bt(t)); break;
        // The two mass-independent modes change the angular velocity itself; Bullet has no
        // such call, and inverting the inertia tensor fails for flat shapes.
        case ForceMode::velocity_change: r->setAngularVelocity(r->getAngularVelocity() + to_bt(t)); break;
        case ForceMode::acceleration:
            r->setAngularVelocity(r->getAngularVelocity() + to_bt(t) * Time::fixed_delta_time());
            break;
    }
    r->activate(true);
}

Vec3 Rigidbody::world_center_of_mass() const {
    if (btRigidBody* r = rigid_of(*this)) return to_rb(r->getCenterOfMassPosition());
    Vec3 local = center_of_mass_offset;
    if (const auto& c = game_object().collider) local += c->center;
    return transform().transform_point(local);
}

bool Rigidbody::sleeping() const {
    btRigidBody* r = rigid_of(*this);
    return r && r->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wake_up() {
    if (btRigidBody* r = dynamic_of(*this)) r->activate(true);
}

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("center_of_mass_offset", &Rigidbody::center_of_mass_offset);
    c.op("WakeUp", &Rigidbody::wake_up);
}

void Joint::describe(ClassBuilder<Joint>& c) {
    c.field("body", &Joint::body)
        .enum_field("kind", &Joint::kind, {{"cone", JointKind::cone}, {"hinge", JointKind::hinge}})
        .field("pivot", &Joint::pivot)
        .field("axis", &Joint::axis)
        .field("swing", &Joint::swing)
        .field("twist", &Joint::twist);
}

// ---------------------------------------------------------------------------------------
// Physics

Vec3 Physics::gravity() { return state().gravity; }

void Physics::set_gravity(const Vec3& g) {
    State& st = state();
    st.gravity = g;
    if (st.world) st.world->set_gravity(g);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                      uint32_t layer_mask, bool hit_triggers, const GameObject* ignore) {
    auto w = synced_world();
    return w && w->raycast(origin, direction, max_distance, hit, layer_mask, hit_triggers, ignore);
}

bool Physics::ground_ray(const Vec3& origin, float max_distance, RaycastHit& hit, uint32_t layer_mask) {
    auto w = synced_world();
    return w && w->raycast(origin, {0, -1, 0}, max_distance, hit, layer_mask, false, nullptr, true);
}

std::vector<GameObject*> Physics::overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask) {
    auto w = synced_world();
    return w ? w->overlap_sphere(center, radius, layer_mask) : std::vector<GameObject*>{};
}

bool Physics::sweep_capsule(const Vec3& from, const Vec3& to, float radius, float height, RaycastHit& hit,
                            uint32_t layer_mask, const GameObject* ignore) {
    auto w = synced_world();
    return w && w->sweep_capsule(from, to, radius, height, hit, layer_mask, ignore);
}

void Physics::set_collider_enabled(GameObject& obj, bool on) {
    State& st = state();
    if (on)
        st.disabled.erase(key_of(obj.id()));
    else
        st.disabled.insert(key_of(obj.id()));
    // At once, not at the next step: a switched-off collider must not stop the next ray.
    if (st.world && st.world->scene() == &obj.scene()) st.world->ensure(obj);
}

bool Physics::collider_enabled(const GameObject& obj) {
    return obj.collider && obj.collider->shape != ColliderShape::none && !state().disabled.count(key_of(obj.id()));
}

void Physics::sync_transforms() {
    if (auto w = current_world()) w->sync();
}

uint64_t Physics::static_revision(uint32_t layer_mask) {
    auto w = current_world();
    if (w && onlookers == 0) w->sync(false);
    return w ? w->static_revision(layer_mask) : 0;
}

void Physics::static_triangles(std::vector<Vec3>& out, uint32_t layer_mask) {
    out.clear();
    auto w = current_world();
    if (!w) return;
    if (onlookers == 0) w->sync(false);
    w->static_triangles(out, layer_mask);
}

void Physics::step_now() {
    if (auto w = current_world()) w->detect_now();
}

bool Physics::overlapping(const GameObject& a, const GameObject& b) {
    State& st = state();
    return st.world && st.world->scene() == &a.scene() && st.world->overlapping(a, b);
}

bool Physics::collider_bounds(const GameObject& obj, Vec3& min, Vec3& max) {
    if (Engine::get().scene() != &obj.scene()) return false;
    auto w = current_world();
    // Only this object needs to be current; ensure() does not change it.
    return w && w->ensure(const_cast<GameObject&>(obj)) && w->bounds(obj, min, max);
}

System& Physics::system() { return state().system; }

void Physics::set_crowd_layers(uint32_t layer_mask) { state().crowd_layers = layer_mask; }
uint32_t Physics::crowd_layers() { return state().crowd_layers; }

size_t Physics::crowd_count() {
    auto w = current_world();
    return w ? w->crowd_count() : 0;
}

void Physics::reset() {
    State& st = state();
    st.world.reset();
    st.disabled.clear();
    st.gravity = k_default_gravity;
}

void Physics::register_components() {
    ClassRegistry::add<Rigidbody>("Rigidbody");
    ClassRegistry::add<Joint>("Joint");
    ClassRegistry::add<TriggerRelay>("TriggerRelay");
}

}  // namespace rb
