// Internal to engine/physics: the Bullet world of one scene and the bookkeeping that ties it
// to the scene's objects. Physics.cpp is the only user; the rest of the program sees Physics.h.
//
// Index
//   Body   one object's collider (and rigid body) as Bullet holds it
//   World  sync with the scene, the fixed step, trigger pairs, queries
//
// Objects die at the end of a frame while the world lives on, so everything here reaches an
// object through its handle (ObjectRef), never through a pointer kept across calls.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/ChangeLog.h"
#include "engine/core/HeightField.h"
#include "engine/core/Scene.h"
#include "engine/physics/Broadphase.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"

namespace rb::physics {

inline btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 to_rb(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat to_rb(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}.normalized(); }

inline uint64_t key_of(Id id) { return (static_cast<uint64_t>(id.index) << 32) | id.gen; }

// What a body is built from: when any of it changes, the body is built again.
struct ShapeKey {
    ColliderShape shape = ColliderShape::none;
    Vec3 center, size, scale, center_of_mass;
    float radius = 0, height = 0, mass = 0;
    int layer = 0;
    bool trigger = false;
    bool has_body = false;  // a Rigidbody on the object
    bool kinematic = false;
    // Mesh colliders: a new triangle list is a new shape. Triangles edited in place are not
    // seen (level geometry does not change at run time; set_collider_enabled off and on
    // rebuilds it if it ever must).
    const Vec3* mesh_data = nullptr;
    size_t mesh_size = 0;
    const HeightField* field = nullptr;  // heightfield colliders: a new grid is a new shape
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

// Body settings Bullet changes in place, without a rebuild.
struct Tuning {
    float drag = 0, angular_drag = 0;
    bool use_gravity = true;
    friend bool operator==(const Tuning&, const Tuning&) = default;
};

struct Body {
    ObjectRef obj;
    CompRef<Rigidbody> rigid;
    size_t component_count = SIZE_MAX;  // when the object's component list grows, look again
    ShapeKey key;
    Tuning tuning;
    bool built = false;     // build() ran for `key` (it may have made no shape: see the log)
    bool in_world = false;
    std::unique_ptr<btTriangleMesh> triangles;
    std::shared_ptr<const HeightField> field;  // the samples a height-field shape reads
    std::unique_ptr<btCollisionShape> inner;  // the collider's shape when `shape` offsets it
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> co;  // a btRigidBody when the object has a Rigidbody
    Vec3 offset;  // from the object's origin to the body's, in the object's rotated frame
    Vec3 pos;     // the object's world transform as of the last sync, in either direction
    Quat rot;
    uint64_t pose_stamp = 0;  // the transform's pose stamp when pos, rot and key.scale were read
    bool kept = true;      // false once taken out for good: the next sync forgets it
    uint32_t changed = 0;  // the trigger report before which it was last built or moved
    std::vector<Id> touching;  // triggers: what it overlapped at the last report

    btRigidBody* rigid_body() const { return co ? btRigidBody::upcast(co.get()) : nullptr; }
    bool dynamic() const { return key.has_body && !key.kinematic; }
};

// Broadphase pairs are only worth keeping where the solver has work: a dynamic body against a
// solid collider of another family. Trigger overlaps are found by World::report_enters.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct PairKey {
    uint64_t lo = 0, hi = 0;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

PairKey pair_key(Id a, Id b);

// One object is part of another (ancestor or descendant): they never collide or trigger.
bool related(const Body& a, const Body& b);

class World {
public:
    // `disabled` is the set of objects whose collider is switched off (key_of(id)); it
    // outlives the world. `crowd_layers`: the layers whose colliders not moved by physics
    // are kept in the broadphase's crowd tree (Broadphase.h), for the world's whole life.
    World(Scene& scene, const Vec3& gravity, const std::unordered_set<uint64_t>& disabled,
          uint32_t crowd_layers = 0);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Scene* scene() const { return scene_; }

    // Brings Bullet up to date with every object of the scene: new, changed, moved, gone.
    // The first sync walks the whole scene; later ones look only at what the scene's change
    // log lists (and at bodies with a Rigidbody, whose settings code may change at any time),
    // so a level's static colliders cost nothing per frame. `settings`: also look at the
    // settings of every Rigidbody the log does not list (mass, drag, kinematic: the step
    // needs them; what a query finds does not depend on them).
    void sync(bool settings = true);
    // The frame (Time::frame_count) of the last sync.
    uint64_t synced_frame() const { return synced_frame_; }
    // Whether a query may report the body now: its object still exists, is active, is not
    // being destroyed and has its collider on (all of which may change between syncs).
    bool alive(const Body& b) const;
    // One fixed step: sync, simulate dt, move the objects of dynamic bodies, report enters.
    void step(float dt);
    // Sync and report enters without simulating.
    void detect_now();

    // The body of one object after syncing just that object; null when it takes no part.
    Body* ensure(GameObject& o);
    void set_gravity(const Vec3& g);

    bool overlapping(const GameObject& a, const GameObject& b) const;
    bool bounds(const GameObject& o, Vec3& min, Vec3& max) const;
    // `ignore`: passed with everything below it; `exact`: boxes and spheres by an exact
    // test instead of Bullet's (Physics::ground_ray).
    bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                 uint32_t layer_mask, bool hit_triggers, const GameObject* ignore = nullptr, bool exact = false);
    std::vector<GameObject*> overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask);
    bool sweep_capsule(const Vec3& from, const Vec3& to, float radius, float height, RaycastHit& hit,
                       uint32_t layer_mask, const GameObject* ignore);

    size_t body_count() const { return bodies_.size(); }
    // Colliders in the broadphase's crowd tree now.
    size_t crowd_count() const { return broadphase_->crowd_size(); }

    // Solid colliders without a Rigidbody on the masked layers: a count that changes
    // whenever one of them is added, moved, rebuilt or taken out, and their surfaces as
    // world-space triangles (round shapes as their boxes).
    uint64_t static_revision(uint32_t layer_mask) const;
    void static_triangles(std::vector<Vec3>& out, uint32_t layer_mask) const;

private:
    // `active`: whether the object is active in the hierarchy (the caller knows).
    Body* sync_object(GameObject& o, bool active);
    // sync_object over a branch; `into_inactive`: also through its switched-off parts.
    void walk(GameObject& from, bool active, bool into_inactive);
    void resync(Id id);                        // one entry of the change log
    void forget(Body& b);
    Body* find(Id id) const;
    ShapeKey key_for(GameObject& o, const Rigidbody* rb, const Vec3& scale);
    // A body with a Rigidbody whose settings (kinematic, mass, centre of mass, drag,
    // gravity) and component list are as it was last built and tuned with.
    bool settings_kept(const Body& b, const GameObject& o) const;
    std::unique_ptr<btCollisionShape> make_shape(Body& b, GameObject& o, const ShapeKey& k);
    void build(Body& b, GameObject& o, const ShapeKey& k);
    void place(Body& b, const Vec3& pos, const Quat& rot);
    void move(Body& b, const Vec3& pos, const Quat& rot);
    void tune(Body& b, const Rigidbody& rb);
    void take_out(Body& b);
    void sweep_forgotten();
    void list_moving();
    void write_back();
    void report_enters();
    void contacts_of(Body& trigger, std::vector<Body*>& found);
    void mark_changed(Body& b);
    void wake_around(const btVector3& min, const btVector3& max);
    void warn_once(const GameObject& o, const std::string& text);
    // Whether a query on these layers must walk the crowd tree too.
    bool wants_crowd(uint32_t layer_mask) const { return (layer_mask & crowd_layers_) != 0; }
    void static_changed(const Body& b);
    // Joints (Physics.h's Joint): built between bodies in the world, dropped before either
    // body leaves it.
    void sync_joints();
    void drop_joints(const btRigidBody* r);
    struct JointLink;
    bool hold(JointLink& link);  // builds the joint's constraint; false when it cannot yet

    Scene* scene_;
    const std::unordered_set<uint64_t>& disabled_;
    Vec3 gravity_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    uint32_t crowd_layers_;
    std::unique_ptr<CrowdBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    PairFilter filter_;

    std::vector<std::unique_ptr<Body>> bodies_;  // in the order objects were first seen
    // Bodies swept out, cleared for the next collider that appears: a death's ragdoll or a
    // wave's new soldiers take their bodies from here instead of the heap.
    std::vector<std::unique_ptr<Body>> spare_;
    Body& fresh_body();
    // Room for what a level holds, so that the lists do not grow in the middle of play.
    void reserve_for(size_t objects);
    // By the object's handle slot (Id::index, dense and small): the sync looks every
    // collider up on every call, and a hash map's scattered buckets cost more than the rest.
    std::vector<Body*> by_slot_;
    std::vector<PairKey> overlaps_;  // trigger pairs as of the last report, sorted
    // The trigger report's working lists, kept between reports.
    struct Met {
        PairKey key;
        uint32_t order;  // as met
        ObjectRef a, b;
    };
    std::vector<Met> met_;
    std::vector<Body*> found_;
    std::vector<std::pair<ObjectRef, ObjectRef>> fresh_;
    std::unordered_set<uint64_t> warned_;
    std::unique_ptr<ChangeLog::Reader> changes_;
    bool walked_ = false;    // the first sync's walk of the whole scene is done
    size_t forgotten_ = 0;   // bodies taken out for good since the last sweep
    bool relist_ = true;     // the lists below are out of date
    std::vector<Body*> rigid_;     // bodies of objects with a Rigidbody
    std::vector<Body*> triggers_;  // trigger bodies
    uint64_t synced_frame_ = UINT64_MAX;
    // Trigger reports so far; bodies built or moved since the last one are listed, so that
    // a report only looks again at pairs where something moved.
    uint32_t report_ = 0;
    std::vector<Id> changed_;
    std::vector<std::pair<GameObject*, bool>> walk_;  // the sync's branches still to visit, active or not
    // The sync each object slot was last visited in: a branch listed in the change log under
    // a parent listed too (a soldier's bones under its root) is visited once, not again.
    std::vector<uint64_t> visited_;
    uint64_t sync_count_ = 0;
    uint64_t static_revision_[32] = {};  // per layer
    struct JointLink {
        ObjectRef owner;  // the object with the Joint
        Id other;         // the body it holds, as the Joint named it when first seen
        bool loose = false;  // it let go of a body taken out: to take hold again
        btRigidBody* a = nullptr;
        btRigidBody* b = nullptr;
        std::unique_ptr<btTypedConstraint> constraint;
    };
    std::vector<JointLink> joints_;
    std::vector<uint64_t> joint_owners_;  // key_of the objects in joints_, sorted
    std::vector<Id> joint_pending_;  // bodies with a Rigidbody built since the joints were looked at
    bool joints_loose_ = false;      // a joint let go of a body taken out
};

}  // namespace rb::physics
