#include "engine/physics/World.h"

#include <algorithm>
#include <tuple>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb::physics {

namespace {

// Bullet's default margin; small shapes get a smaller one so they keep their size.
constexpr float k_margin = 0.04f;
constexpr float k_min_extent = 1e-4f;
// Rays longer than this lose all precision in single floats; nothing in a level is farther.
constexpr float k_max_ray = 1e6f;
// Bullet's default sleeping thresholds (0.8 m/s, 1 rad/s) put slowly rolling bodies to sleep.
constexpr float k_sleep_linear = 0.1f;
constexpr float k_sleep_angular = 0.1f;
// Round bodies meet a floor at one point, where plain friction cannot stop them rolling: a
// little rolling resistance (scaled by what they roll on) brings them to rest as real ones.
constexpr float k_rolling_friction = 0.02f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float max_abs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
Vec3 abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Body* body_of(const btCollisionObject* co) { return co ? static_cast<Body*>(co->getUserPointer()) : nullptr; }

bool is_ancestor(const GameObject* maybe_ancestor, const GameObject* o) {
    for (const GameObject* p = o->parent(); p; p = p->parent())
        if (p == maybe_ancestor) return true;
    return false;
}

bool on_layer(const Body& b, uint32_t mask) { return (mask >> static_cast<unsigned>(b.key.layer)) & 1u; }

// Our drag scales velocity by 1 / (1 + drag * dt) each step, the usual game-engine meaning
// that content is tuned for; Bullet's damping scales it by (1 - damping) ^ dt.
btScalar damping_for(float drag) {
    if (!(drag > 0)) return 0;
    const double dt = Time::fixed_delta_time();
    double keep = std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// Wakes the dynamic bodies whose boxes touch a region: Bullet leaves a sleeping body
// hanging in the air when the collider under it moves away or disappears.
struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (btRigidBody* r = btRigidBody::upcast(co); r && !r->isStaticOrKinematicObject()) r->activate(true);
        return true;
    }
};

// The objects touching one trigger (or a query shape): each other body once.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
    const World& world;
    const btCollisionObject* self;
    const Body* self_body;  // null for a query shape
    uint32_t mask = k_all_layers;
    std::vector<Body*>& found;

    ContactCollector(const World& w, const btCollisionObject* s, const Body* sb, std::vector<Body*>& out)
        : world(w), self(s), self_body(sb), found(out) {}

    bool seen(const Body* b) const { return std::find(found.begin(), found.end(), b) != found.end(); }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* other = body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!other || other == self_body || !on_layer(*other, mask) || !world.alive(*other)) return false;
        if (seen(other)) return false;  // one contact point is enough
        return !self_body || !related(*self_body, *other);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;  // near but apart
        const btCollisionObject* a = w0->getCollisionObject();
        const btCollisionObject* other = a == self ? w1->getCollisionObject() : a;
        if (Body* b = body_of(other); b && !seen(b)) found.push_back(b);
        return 0;
    }
};

// Where a segment (from + t * d, t in 0..1) enters a box widened by `slack`: false when it
// misses it.
bool segment_enters(const btVector3& from, const btVector3& d, const btVector3& mn, const btVector3& mx, btScalar slack,
                    btScalar& enter) {
    btScalar lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar a = mn[i] - slack, b = mx[i] + slack;
        if (std::fabs(d[i]) < 1e-12f) {
            if (from[i] < a || from[i] > b) return false;
            continue;
        }
        btScalar t0 = (a - from[i]) / d[i], t1 = (b - from[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    enter = lo;
    return true;
}

// How far outside its box (Bullet's, margin included) a shape may be found by rounding.
constexpr btScalar k_box_slack = 0.01f;

// The ray from + t * d (t in 0..1) against a plain box or sphere, worked out exactly: where
// it enters (t, the world normal there). A ray that starts inside does not hit it, as with
// Bullet's own test. `plain` is false for any other shape, which Bullet's test then takes.
// Bullet's general convex test closes in on the surface step by step (on a level's wide
// ground box, a good part of a walking character's frame); the exact answer costs a
// fraction of it.
bool exact_ray(const btCollisionObject& co, const btVector3& from, const btVector3& d, bool& plain, btScalar& t,
               btVector3& normal) {
    const btCollisionShape* shape = co.getCollisionShape();
    const btTransform& tr = co.getWorldTransform();
    plain = true;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        const btMatrix3x3& basis = tr.getBasis();
        const btVector3 o = (from - tr.getOrigin()) * basis;  // into the box's frame (the transpose)
        const btVector3 ld = d * basis;
        btScalar lo = 0, hi = 1;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(ld[i]) < 1e-12f) {
                if (o[i] < -half[i] || o[i] > half[i]) return false;
                continue;
            }
            btScalar t0 = (-half[i] - o[i]) / ld[i], t1 = (half[i] - o[i]) / ld[i];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > lo) {
                lo = t0;
                axis = i;
            }
            hi = std::min(hi, t1);
            if (lo > hi) return false;
        }
        if (axis < 0) return false;  // starts inside
        btVector3 n(0, 0, 0);
        n[axis] = ld[axis] > 0 ? -1 : 1;
        t = lo;
        normal = basis * n;
        return true;
    }
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        const btVector3 m = from - tr.getOrigin();
        const btScalar c = m.length2() - r * r;
        if (c <= 0) return false;  // starts inside
        const btScalar a = d.length2(), b = m.dot(d);
        if (b >= 0 || !(a > 0)) return false;  // heading away
        const btScalar disc = b * b - a * c;
        if (disc < 0) return false;
        t = (-b - std::sqrt(disc)) / a;
        if (t > 1) return false;
        normal = (m + d * t) / r;
        return true;
    }
    plain = false;
    return false;
}

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
    const World& world;
    uint32_t mask;
    bool triggers;
    const GameObject* ignore;
    bool exact;  // boxes and spheres by exact_ray
    btVector3 along;
    RayFilter(const World& w, const btVector3& from, const btVector3& to, uint32_t m, bool t, const GameObject* ig,
              bool ex)
        : ClosestRayResultCallback(from, to), world(w), mask(m), triggers(t), ignore(ig), exact(ex), along(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* b = body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!b || b->key.layer == k_layer_ignore_raycast || !on_layer(*b, mask)) return false;
        if (!(triggers || !b->key.trigger)) return false;
        // The broadphase hands over every box whose padded tree node the ray crosses, in the
        // tree's order. A shape lies inside its own box: one the ray misses, or enters beyond
        // the nearest hit so far, cannot give a nearer hit (in a crowd, most of them).
        btScalar enter;
        if (!segment_enters(m_rayFromWorld, along, proxy->m_aabbMin, proxy->m_aabbMax, k_box_slack, enter) ||
            enter > m_closestHitFraction || !world.alive(*b))
            return false;
        // The caster's own parts are passed here, in the walk, rather than hit and the ray
        // started again beyond them.
        if (ignore) {
            const GameObject* o = b->obj.get();
            if (!o || o == ignore || is_ancestor(ignore, o)) return false;
        }
        if (!exact) return true;
        const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        bool plain;
        btScalar t;
        btVector3 n;
        if (exact_ray(*co, m_rayFromWorld, along, plain, t, n) && t < m_closestHitFraction) {
            // The callback is this query's own: the const is Bullet's interface, not a promise.
            auto& self = const_cast<RayFilter&>(*this);
            self.m_closestHitFraction = t;
            self.m_collisionObject = co;
            self.m_hitNormalWorld = n;
            self.m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, t);
        }
        return !plain;  // other shapes: Bullet's test
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // Bullet's ray against a convex shape now and then reports a hit on the plane of one
        // of its faces, a metre or more off the face itself (a ray passing close to that
        // plane): a soldier's sight line stopped by a comrade it passed well clear of. What
        // is hit lies on the shape, so within its box.
        btVector3 at;
        at.setInterpolate3(m_rayFromWorld, m_rayToWorld, r.m_hitFraction);
        const btBroadphaseProxy* p = r.m_collisionObject->getBroadphaseHandle();
        const btVector3 slack(k_box_slack, k_box_slack, k_box_slack);
        if (!TestPointAgainstAabb2(p->m_aabbMin - slack, p->m_aabbMax + slack, at)) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

struct SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
    const World& world;
    uint32_t mask;
    const GameObject* ignore;
    btVector3 motion;
    SweepFilter(const World& w, const btVector3& from, const btVector3& to, uint32_t m, const GameObject* ig)
        : ClosestConvexResultCallback(from, to), world(w), mask(m), ignore(ig), motion(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* b = body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!b || b->key.trigger || !on_layer(*b, mask) || !world.alive(*b)) return false;
        if (ignore) {
            const GameObject* o = b->obj.get();
            if (!o || o == ignore || is_ancestor(ignore, o)) return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the capsule touches or leaves does not stop it (sliding along the floor).
        if (n.dot(motion) >= 0) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

}  // namespace

bool related(const Body& a, const Body& b) {
    const GameObject* oa = a.obj.get();
    const GameObject* ob = b.obj.get();
    if (!oa || !ob) return false;
    return oa == ob || is_ancestor(oa, ob) || is_ancestor(ob, oa);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* pa, btBroadphaseProxy* pb) const {
    const Body* a = body_of(static_cast<const btCollisionObject*>(pa->m_clientObject));
    const Body* b = body_of(static_cast<const btCollisionObject*>(pb->m_clientObject));
    if (!a || !b) return false;
    if (!a->dynamic() && !b->dynamic()) return false;
    if (a->key.trigger || b->key.trigger) return false;
    return !related(*a, *b);
}

// ---------------------------------------------------------------------------------------
// Life

World::World(Scene& scene, const Vec3& gravity, const std::unordered_set<uint64_t>& disabled, uint32_t crowd_layers)
    : scene_(&scene), disabled_(disabled), gravity_(gravity), crowd_layers_(crowd_layers) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<CrowdBroadphase>([this](const btCollisionObject& co) {
        const Body* b = body_of(&co);
        return b && !b->dynamic() && on_layer(*b, crowd_layers_);
    });
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(to_bt(gravity));
    // Static colliders only change when code moves them, and then sync() updates their box.
    world_->setForceUpdateAllAabbs(false);
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    changes_ = ChangeLog::open(scene.changes());
}

World::~World() {
    // Bullet's world walks its objects when it is destroyed: take them all out first.
    for (auto& b : bodies_) take_out(*b);
    bodies_.clear();
}

void World::static_changed(const Body& b) {
    if (!b.key.has_body && !b.key.trigger) ++static_revision_[b.key.layer & 31];
}

uint64_t World::static_revision(uint32_t layer_mask) const {
    uint64_t sum = 0;
    for (unsigned i = 0; i < 32; ++i)
        if ((layer_mask >> i) & 1u) sum += static_revision_[i];
    return sum;
}

namespace {

struct TriangleSink : btTriangleCallback {
    btTransform tr;
    std::vector<Vec3>* out = nullptr;
    void processTriangle(btVector3* t, int, int) override {
        for (int i = 0; i < 3; ++i) out->push_back(to_rb(tr * t[i]));
    }
};

void box_triangles(const btTransform& tr, const btVector3& h, std::vector<Vec3>& out) {
    auto c = [&](int i) { return to_rb(tr * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z())); };
    // Two triangles per face, wound outwards.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) out.insert(out.end(), {c(f[0]), c(f[2]), c(f[1]), c(f[0]), c(f[3]), c(f[2])});
}

void shape_triangles(const btCollisionShape& shape, const btTransform& tr, std::vector<Vec3>& out) {
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            shape_triangles(*compound.getChildShape(i), tr * compound.getChildTransform(i), out);
    } else if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        box_triangles(tr, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), out);
    } else if (shape.isConcave()) {
        TriangleSink sink;
        sink.tr = tr;
        sink.out = &out;
        const btScalar big = k_max_ray;
        static_cast<const btConcaveShape&>(shape).processAllTriangles(&sink, btVector3(-big, -big, -big),
                                                                      btVector3(big, big, big));
    } else {
        btVector3 mn, mx;
        shape.getAabb(tr, mn, mx);
        btTransform centre(btQuaternion::getIdentity(), (mn + mx) * 0.5f);
        box_triangles(centre, (mx - mn) * 0.5f, out);
    }
}

}  // namespace

void World::static_triangles(std::vector<Vec3>& out, uint32_t layer_mask) const {
    for (const auto& bp : bodies_) {
        const Body& b = *bp;
        if (!b.co || !alive(b) || b.key.has_body || b.key.trigger || !on_layer(b, layer_mask)) continue;
        shape_triangles(*b.co->getCollisionShape(), b.co->getWorldTransform(), out);
    }
}

void World::warn_once(const GameObject& o, const std::string& text) {
    if (warned_.insert(key_of(o.id())).second) log_warn(o.path() + ": " + text);
}

// ---------------------------------------------------------------------------------------
// Sync

bool World::alive(const Body& b) const {
    if (!b.in_world) return false;
    const GameObject* o = b.obj.get();
    return o && o->collider && !o->destroying() && o->active_in_hierarchy() &&
           (disabled_.empty() || !disabled_.count(key_of(o->id())));
}

void World::mark_changed(Body& b) {
    if (b.changed == report_ + 1) return;
    b.changed = report_ + 1;
    changed_.push_back(b.obj.id());
}

void World::sync(bool settings) {
    synced_frame_ = Time::frame_count();
    ++sync_count_;
    if (!walked_) {
        // Once, the whole scene. Only what is active takes part, so whole inactive branches
        // (the stages of a level not reached yet, the other levels of a map, closed menus)
        // are passed over unvisited. What the log lists up to now is seen by this walk.
        walked_ = true;
        reserve_for(scene_->object_count());
        changes_->read([](Id) {});
        for (auto it = scene_->roots().rbegin(); it != scene_->roots().rend(); ++it) walk(**it, true, false);
        // A body ready for every collider not in the world yet (the groups switched on later,
        // the colliders a death or a rule turns on) and for a few made in play.
        size_t colliders = 0;
        scene_->for_each_object([&](const GameObject& o) { colliders += o.collider ? 1 : 0; });
        const size_t ahead = std::min<size_t>(colliders - std::min(colliders, bodies_.size()) + 32, 8192);
        while (spare_.size() < ahead) spare_.push_back(std::make_unique<Body>());
    } else {
        changes_->read([this](Id id) { resync(id); });
    }
    if (relist_) list_moving();
    if (settings) {
        for (Body* b : rigid_) {
            if (!b->in_world) continue;  // activity, collider and pose changes come by the log
            GameObject* o = b->obj.get();
            if (!o) {
                forget(*b);
                continue;
            }
            // Seen by this sync's walk of the log already, or its Rigidbody's settings as they
            // were (a crowd's thousands of standing hit zones): nothing to do.
            const uint32_t slot = b->obj.id().index;
            if (slot < visited_.size() && visited_[slot] == sync_count_) continue;
            if (settings_kept(*b, *o)) continue;
            sync_object(*o, true);
        }
    }
    if (forgotten_) sweep_forgotten();
    if (!joint_pending_.empty() || joints_loose_) sync_joints();
}

void World::walk(GameObject& from, bool active, bool into_inactive) {
    walk_.assign(1, {&from, active});
    while (!walk_.empty()) {
        auto [o, on] = walk_.back();
        walk_.pop_back();
        // Visited in this sync already, with all below it: with the same activity, since
        // a sync sees one state of the scene.
        const uint32_t slot = o->id().index;
        if (slot >= visited_.size()) visited_.resize(slot + 1 + slot / 2, 0);
        if (visited_[slot] == sync_count_) continue;
        visited_[slot] = sync_count_;
        on = on && o->active_self();
        if (!on && !into_inactive) continue;
        if (o->collider || find(o->id())) sync_object(*o, on);
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) walk_.emplace_back(*it, on);
    }
}

void World::resync(Id id) {
    GameObject* o = resolve_object(id);
    if (!o) {
        if (Body* b = find(id)) forget(*b);
        return;
    }
    // Visited in this sync already, under a parent the log listed first (a soldier's bones
    // after its root): its activity is not worked out through its parents again.
    if (id.index < visited_.size() && visited_[id.index] == sync_count_) return;
    if (&o->scene() != scene_) return;
    const GameObject* p = o->parent();
    // A branch switched off is walked too, to take its bodies out.
    walk(*o, !p || p->active_in_hierarchy(), true);
}

void World::forget(Body& b) {
    take_out(b);
    if (!b.kept) return;
    b.kept = false;
    ++forgotten_;
}

Body* World::ensure(GameObject& o) {
    if (&o.scene() != scene_) return nullptr;
    return sync_object(o, o.active_in_hierarchy());
}

Body* World::find(Id id) const {
    Body* b = id.index < by_slot_.size() ? by_slot_[id.index] : nullptr;
    return b && b->obj.id() == id ? b : nullptr;
}

Body* World::sync_object(GameObject& o, bool active) {
    const Id id = o.id();
    Body* b = find(id);
    bool wanted = o.collider && o.collider->shape != ColliderShape::none && !o.destroying() && active &&
                  (disabled_.empty() || !disabled_.count(key_of(id)));
    if (!wanted) {
        if (b) forget(*b);
        return nullptr;
    }
    if (!b) {
        b = &fresh_body();
        b->obj = ObjectRef(&o);
        if (id.index >= by_slot_.size()) by_slot_.resize(id.index + 1, nullptr);
        // The slot's last object is gone (its handle is reused): so is its body.
        if (Body* stale = by_slot_[id.index]) forget(*stale);
        by_slot_[id.index] = b;
        relist_ = true;
    } else if (!b->kept) {
        b->kept = true;  // wanted again before the sweep
        --forgotten_;
    }
    if (o.components().size() != b->component_count) {
        b->rigid = CompRef<Rigidbody>(o.get_component<Rigidbody>());
        b->component_count = o.components().size();
    }
    Rigidbody* rb = b->rigid.get();
    const Transform& t = o.transform();
    // Most colliders of a level have not moved since the last sync: their pose stamp says
    // so, and their world transform is not worked out again through their parents.
    const uint64_t stamp = t.pose_stamp();
    const bool still = b->built && stamp == b->pose_stamp;
    ShapeKey k = key_for(o, rb, still ? b->key.scale : t.lossy_scale());
    if (!b->built || !(k == b->key)) {
        build(*b, o, k);
    } else if (b->co) {
        if (!still) {
            Vec3 p = t.position();
            Quat r = t.rotation();
            if (!(p == b->pos) || !(r == b->rot)) move(*b, p, r);
        }
        if (rb) tune(*b, *rb);
    }
    b->pose_stamp = stamp;
    return b->in_world ? b : nullptr;
}

bool World::settings_kept(const Body& b, const GameObject& o) const {
    const Rigidbody* rb = b.rigid.get();
    if (!rb || !b.built || o.components().size() != b.component_count) return false;
    return rb->is_kinematic == b.key.kinematic && rb->mass == b.key.mass &&
           rb->center_of_mass_offset == b.key.center_of_mass &&
           Tuning{rb->drag, rb->angular_drag, rb->use_gravity} == b.tuning;
}

ShapeKey World::key_for(GameObject& o, const Rigidbody* rb, const Vec3& scale) {
    const ColliderData& c = *o.collider;
    ShapeKey k;
    k.shape = c.shape;
    k.center = c.center;
    k.scale = scale;
    k.trigger = c.trigger;
    k.layer = c.layer;
    if (c.layer < 0 || c.layer > 31) {
        warn_once(o, "collider layer " + std::to_string(c.layer) + " is outside 0..31; using layer 0");
        k.layer = 0;
    }
    switch (c.shape) {
        case ColliderShape::box: k.size = c.size; break;
        case ColliderShape::sphere: k.radius = c.radius; break;
        case ColliderShape::capsule:
            k.radius = c.radius;
            k.height = c.height;
            break;
        case ColliderShape::mesh:
            if (o.mesh) {
                k.mesh_data = o.mesh->vertices.data();
                k.mesh_size = o.mesh->vertices.size();
            }
            break;
        case ColliderShape::heightfield: k.field = c.heights.get(); break;
        case ColliderShape::none: break;
    }
    if (rb) {
        k.has_body = true;
        k.kinematic = rb->is_kinematic;
        k.mass = rb->mass;
        k.center_of_mass = rb->center_of_mass_offset;
    }
    return k;
}

std::unique_ptr<btCollisionShape> World::make_shape(Body& b, GameObject& o, const ShapeKey& k) {
    const Vec3 s = abs3(k.scale);
    switch (k.shape) {
        case ColliderShape::box: {
            Vec3 half = Vec3::scale(abs3(k.size), s) * 0.5f;
            if (!finite(half)) break;
            half = {std::max(half.x, k_min_extent), std::max(half.y, k_min_extent), std::max(half.z, k_min_extent)};
            auto box = std::make_unique<btBoxShape>(to_bt(half));
            box->setMargin(std::min(k_margin, 0.5f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ColliderShape::sphere: {
            float r = std::fabs(k.radius) * max_abs(s);
            if (!std::isfinite(r)) break;
            return std::make_unique<btSphereShape>(std::max(r, k_min_extent));
        }
        case ColliderShape::capsule: {
            float r = std::max(std::fabs(k.radius) * std::max(s.x, s.z), k_min_extent);
            float h = std::fabs(k.height) * s.y;
            if (!std::isfinite(r) || !std::isfinite(h)) break;
            // Our height is end to end, Bullet's is between the two cap centres.
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
        }
        case ColliderShape::mesh: {
            if (!o.mesh || o.mesh->shape != MeshShape::triangles || o.mesh->vertices.size() < 3) {
                warn_once(o, "a mesh collider needs a triangles mesh on the same object; it has none");
                return nullptr;
            }
            const auto& v = o.mesh->vertices;
            const size_t n = v.size() / 3 * 3;
            if (k.trigger || k.has_body) {
                // Bullet cannot find overlaps between two concave shapes, nor give one mass.
                auto hull = std::make_unique<btConvexHullShape>();
                for (size_t i = 0; i < n; ++i) hull->addPoint(to_bt(Vec3::scale(v[i], k.scale)), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                hull->setMargin(0.01f);
                return hull;
            }
            b.triangles = std::make_unique<btTriangleMesh>();
            for (size_t i = 0; i < n; i += 3)
                b.triangles->addTriangle(to_bt(Vec3::scale(v[i], k.scale)), to_bt(Vec3::scale(v[i + 1], k.scale)),
                                         to_bt(Vec3::scale(v[i + 2], k.scale)));
            return std::make_unique<btBvhTriangleMeshShape>(b.triangles.get(), true);
        }
        case ColliderShape::heightfield: {
            const ColliderData& c = *o.collider;
            if (!c.heights || !c.heights->valid()) {
                warn_once(o, "a heightfield collider needs a grid of at least 2 x 2 finite heights");
                return nullptr;
            }
            if (k.trigger || k.has_body) {
                warn_once(o, "a heightfield collider is ground: it cannot be a trigger or have a Rigidbody");
                return nullptr;
            }
            b.field = c.heights;
            const HeightField& f = *b.field;
            const float lo = f.min_height(), hi = f.max_height();
            auto field = std::make_unique<btHeightfieldTerrainShape>(f.columns, f.rows, f.heights.data(), lo, hi, 1, false);
            field->setLocalScaling(btVector3(f.spacing * s.x, s.y, f.spacing * s.z));
            // Bullet centres the shape between its lowest and highest sample.
            auto placed = std::make_unique<btCompoundShape>(false, 1);
            placed->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, (lo + hi) * 0.5f * s.y, 0)),
                                  field.get());
            b.inner = std::move(field);
            return placed;
        }
        case ColliderShape::none: return nullptr;
    }
    warn_once(o, "collider size is not a finite number; it takes no part in physics");
    return nullptr;
}

void World::build(Body& b, GameObject& o, const ShapeKey& k) {
    // A rebuilt dynamic body keeps its motion (a collider resized in play).
    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    if (btRigidBody* old = b.rigid_body(); old && b.dynamic()) {
        lin = old->getLinearVelocity();
        ang = old->getAngularVelocity();
    }
    take_out(b);
    b.co.reset();
    b.shape.reset();
    b.inner.reset();
    b.triangles.reset();
    b.field.reset();
    if (b.key.has_body != k.has_body || b.key.trigger != k.trigger) relist_ = true;
    b.key = k;
    b.built = true;

    std::unique_ptr<btCollisionShape> shape = make_shape(b, o, k);
    if (!shape) return;
    const bool dynamic = b.dynamic();
    const Vec3 com = k.has_body ? k.center_of_mass : Vec3{};
    b.offset = Vec3::scale(k.center + com, k.scale);
    if (!(com == Vec3{})) {
        // Bullet's body origin is its centre of mass: shift the shape the other way.
        auto compound = std::make_unique<btCompoundShape>();
        btTransform child(btQuaternion::getIdentity(), to_bt(Vec3::scale(com, k.scale) * -1.0f));
        compound->addChildShape(child, shape.get());
        b.inner = std::move(shape);
        shape = std::move(compound);
    }
    b.shape = std::move(shape);

    int flags = 0;
    if (k.has_body) {
        float mass = 0;
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            mass = k.mass;
            if (!(mass > 0) || !std::isfinite(mass)) {
                warn_once(o, "Rigidbody mass must be above 0; using 1");
                mass = 1;
            }
            b.shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
        info.m_linearSleepingThreshold = k_sleep_linear;
        info.m_angularSleepingThreshold = k_sleep_angular;
        auto body = std::make_unique<btRigidBody>(info);
        if (dynamic) {
            // Fast small bodies would pass through thin walls in one 1/50 s step.
            btVector3 mn, mx;
            b.shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = (mx - mn) * 0.5f;
            btScalar h = std::min({ext.x(), ext.y(), ext.z()});
            body->setCcdMotionThreshold(h);
            body->setCcdSweptSphereRadius(h * 0.5f);
            body->setRollingFriction(k_rolling_friction);
            body->setSpinningFriction(k_rolling_friction);
            if (b.rigid && !b.rigid->use_gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        } else {
            // A kinematic body that code leaves still falls asleep like any other (Bullet then
            // skips it at every step); move() wakes it, and it wakes what it pushes.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        b.co = std::move(body);
    } else {
        b.co = std::make_unique<btCollisionObject>();
        b.co->setCollisionShape(b.shape.get());
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // As Bullet does for its own static bodies: an "active" static collider has its box
        // recomputed and its contacts with sleeping bodies processed every step.
        b.co->setActivationState(ISLAND_SLEEPING);
    }
    if (k.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.touching.reserve(16);  // what walks into it later is listed without growing
    }
    b.co->setCollisionFlags(b.co->getCollisionFlags() | flags);
    b.co->setUserPointer(&b);

    const Transform& t = o.transform();
    place(b, t.position(), t.rotation());
    if (btRigidBody* r = b.rigid_body()) {
        world_->addRigidBody(r);
        joint_pending_.push_back(o.id());
        if (dynamic) {
            r->setLinearVelocity(lin);
            r->setAngularVelocity(ang);
        }
    } else {
        world_->addCollisionObject(b.co.get());
    }
    b.in_world = true;
    static_changed(b);
    if (Rigidbody* rb = b.rigid.get()) {
        rb->body = b.rigid_body();
        b.tuning = Tuning{-1, -1, !rb->use_gravity};  // differs from anything: tune() applies all
        tune(b, *rb);
    }
    if (!k.has_body && !k.trigger) {
        // A solid collider appearing under or inside sleeping bodies.
        btVector3 mn, mx;
        b.co->getCollisionShape()->getAabb(b.co->getWorldTransform(), mn, mx);
        wake_around(mn, mx);
    }
}

void World::place(Body& b, const Vec3& pos, const Quat& rot) {
    btTransform tr(to_bt(rot), to_bt(pos + rot * b.offset));
    b.co->setWorldTransform(tr);
    b.co->setInterpolationWorldTransform(tr);
    b.pos = pos;
    b.rot = rot;
    mark_changed(b);
}

void World::move(Body& b, const Vec3& pos, const Quat& rot) {
    btTransform tr(to_bt(rot), to_bt(pos + rot * b.offset));
    // A plain collider wakes what rests on it, where it was and where it goes.
    const bool wakes = !b.key.has_body && !b.key.trigger;
    btVector3 old_min, old_max;
    if (wakes) b.co->getCollisionShape()->getAabb(b.co->getWorldTransform(), old_min, old_max);
    b.co->setWorldTransform(tr);
    // A kinematic body keeps its previous transform for interpolation: Bullet derives its
    // velocity from the difference at the next step, so it pushes what it runs into.
    if (!(b.key.has_body && b.key.kinematic)) b.co->setInterpolationWorldTransform(tr);
    if (b.key.has_body) b.co->activate(true);  // a teleport wakes the body
    world_->updateSingleAabb(b.co.get());
    b.pos = pos;
    b.rot = rot;
    mark_changed(b);
    static_changed(b);
    if (wakes) {
        btVector3 mn, mx;
        b.co->getCollisionShape()->getAabb(tr, mn, mx);
        mn.setMin(old_min);
        mx.setMax(old_max);
        wake_around(mn, mx);
    }
}

void World::tune(Body& b, const Rigidbody& rb) {
    Tuning t{rb.drag, rb.angular_drag, rb.use_gravity};
    if (t == b.tuning) return;
    b.tuning = t;
    btRigidBody* r = b.rigid_body();
    if (!r || !b.dynamic()) return;
    r->setDamping(damping_for(t.drag), damping_for(t.angular_drag));
    int flags = r->getFlags();
    r->setFlags(t.use_gravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
    r->setGravity(t.use_gravity ? to_bt(gravity_) : btVector3(0, 0, 0));
    r->activate(true);
}

void World::take_out(Body& b) {
    if (!b.in_world) return;
    b.in_world = false;
    static_changed(b);
    b.built = false;  // wanted again, it is built afresh
    btVector3 mn, mx;
    b.co->getCollisionShape()->getAabb(b.co->getWorldTransform(), mn, mx);
    if (btRigidBody* r = b.rigid_body()) {
        drop_joints(r);
        world_->removeRigidBody(r);
    } else
        world_->removeCollisionObject(b.co.get());
    if (Rigidbody* rb = b.rigid.get()) rb->body = nullptr;
    if (!b.key.trigger) wake_around(mn, mx);
}

void World::sweep_forgotten() {
    size_t w = 0;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Body& b = *bodies_[i];
        if (!b.kept) {
            take_out(b);
            Id id = b.obj.id();
            if (id.index < by_slot_.size() && by_slot_[id.index] == &b) by_slot_[id.index] = nullptr;
            // Cleared now (it holds nothing of Bullet's once taken out), kept for reuse.
            std::vector<Id> touching = std::move(b.touching);
            b = Body{};
            b.touching = std::move(touching);
            b.touching.clear();
            spare_.push_back(std::move(bodies_[i]));
            continue;
        }
        if (w != i) bodies_[w] = std::move(bodies_[i]);
        ++w;
    }
    bodies_.resize(w);
    forgotten_ = 0;
    relist_ = true;
    list_moving();
}

Body& World::fresh_body() {
    if (spare_.empty()) {
        bodies_.push_back(std::make_unique<Body>());
    } else {
        bodies_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
    return *bodies_.back();
}

void World::reserve_for(size_t objects) {
    // Twice what the scene holds now: a level's later groups and what it makes in play
    // (thrown grenades, a wave's soldiers) fit without the lists moving.
    const size_t n = std::max<size_t>(objects * 2, 256);
    // The lists by handle slot: slots are shared by every scene alive, so the highest one in
    // use here may lie well above this scene's count.
    size_t top = 0;
    scene_->for_each_object([&](const GameObject& o) { top = std::max<size_t>(top, o.id().index); });
    bodies_.reserve(n);
    spare_.reserve(n);
    by_slot_.reserve(top + n);
    visited_.reserve((top + n) * 3 / 2);
    rigid_.reserve(n);
    triggers_.reserve(n);
    changed_.reserve(n);
    walk_.reserve(256);
    joint_pending_.reserve(256);
    joints_.reserve(256);
    joint_owners_.reserve(256);
    met_.reserve(256);
    found_.reserve(256);
    fresh_.reserve(256);
    overlaps_.reserve(256);
}

void World::list_moving() {
    relist_ = false;
    rigid_.clear();
    triggers_.clear();
    for (auto& b : bodies_) {
        if (!b->kept) continue;
        if (b->key.has_body) rigid_.push_back(b.get());
        if (b->key.trigger) triggers_.push_back(b.get());
    }
}

void World::wake_around(const btVector3& min, const btVector3& max) {
    Waker w;
    broadphase_->aabbTestMain(min, max, w);
}

void World::set_gravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(to_bt(g));
    // Bullet hands the new gravity only to awake bodies.
    for (auto& b : bodies_)
        if (btRigidBody* r = b->rigid_body(); r && b->in_world && b->dynamic() && b->tuning.use_gravity) {
            r->setGravity(to_bt(g));
            r->activate(true);
        }
}

// ---------------------------------------------------------------------------------------
// Joints

namespace {

// A frame at `p` whose column `along` (0: x, 2: z) is the unit vector `a`.
btTransform frame_at(const btVector3& p, const btVector3& a, int along) {
    btVector3 up = std::fabs(a.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
    btVector3 side = up.cross(a).normalized();
    btVector3 third = a.cross(side).normalized();
    btVector3 c[3];
    if (along == 0) {
        c[0] = a, c[1] = third, c[2] = -side;
    } else {
        c[0] = side, c[1] = third, c[2] = a;
    }
    btMatrix3x3 m(c[0].x(), c[1].x(), c[2].x(), c[0].y(), c[1].y(), c[2].y(), c[0].z(), c[1].z(), c[2].z());
    return btTransform(m, p);
}

}  // namespace

void World::drop_joints(const btRigidBody* r) {
    for (JointLink& j : joints_)
        if (j.constraint && (j.a == r || j.b == r)) {
            world_->removeConstraint(j.constraint.get());
            j.constraint.reset();
            j.a = j.b = nullptr;
            j.loose = true;
            joints_loose_ = true;
        }
}

bool World::hold(JointLink& link) {
    GameObject* o = link.owner.get();
    Joint* j = o ? o->get_component<Joint>() : nullptr;
    Body* b = o ? find(o->id()) : nullptr;
    GameObject* other = j && j->enabled() ? j->body.get() : nullptr;
    Body* ob = other ? find(other->id()) : nullptr;
    btRigidBody* ra = b && b->in_world ? b->rigid_body() : nullptr;
    btRigidBody* rb = ob && ob->in_world ? ob->rigid_body() : nullptr;
    // Two kinematic bodies are moved by code, and a joint between them would only be work.
    if (!ra || !rb || ra == rb || (ra->isStaticOrKinematicObject() && rb->isStaticOrKinematicObject())) return false;
    // Held where the two stand now: the frame in the world, then in each body's own.
    const Transform& t = o->transform();
    Vec3 axis = t.transform_direction(j->axis);
    if (axis.length_sq() < 1e-10f) axis = t.transform_direction({1, 0, 0});
    btTransform world = frame_at(to_bt(t.transform_point(j->pivot)), to_bt(axis.normalized()),
                                 j->kind == JointKind::hinge ? 2 : 0);
    btTransform fa = ra->getCenterOfMassTransform().inverse() * world;
    btTransform fb = rb->getCenterOfMassTransform().inverse() * world;
    const float swing = std::clamp(j->swing, 0.0f, 175.0f) * k_deg2rad;
    if (j->kind == JointKind::hinge) {
        auto h = std::make_unique<btHingeConstraint>(*ra, *rb, fa, fb);
        h->setLimit(-swing, swing);
        link.constraint = std::move(h);
    } else {
        auto c = std::make_unique<btConeTwistConstraint>(*ra, *rb, fa, fb);
        c->setLimit(swing, swing, std::clamp(j->twist, 0.0f, 175.0f) * k_deg2rad);
        link.constraint = std::move(c);
    }
    link.a = ra;
    link.b = rb;
    world_->addConstraint(link.constraint.get(), true);
    return true;
}

void World::sync_joints() {
    joints_loose_ = false;
    std::sort(joint_pending_.begin(), joint_pending_.end(), [](Id x, Id y) { return key_of(x) < key_of(y); });
    auto built = [&](Id id) {
        return std::binary_search(joint_pending_.begin(), joint_pending_.end(), id,
                                  [](Id x, Id y) { return key_of(x) < key_of(y); });
    };
    // The bodies built since the last look that carry a Joint are known from now on.
    for (Id id : joint_pending_)
        if (Body* b = find(id); b && b->in_world)
            if (GameObject* o = b->obj.get())
                if (Joint* j = o->get_component<Joint>()) {
                    auto at = std::lower_bound(joint_owners_.begin(), joint_owners_.end(), key_of(id));
                    if (at != joint_owners_.end() && *at == key_of(id)) continue;
                    joint_owners_.insert(at, key_of(id));
                    joints_.push_back({o->ref(), j->body.id(), true, nullptr, nullptr, nullptr});
                }
    // A joint not holding takes hold where its two bodies stand now, once either is built
    // again or it has let go; while both are kinematic it waits.
    for (JointLink& link : joints_) {
        if (!link.constraint && (link.loose || built(link.owner.id()) || built(link.other))) hold(link);
        link.loose = false;
    }
    joint_pending_.clear();
    std::erase_if(joints_, [&](const JointLink& l) {
        if (l.constraint || l.owner.get()) return false;
        auto at = std::lower_bound(joint_owners_.begin(), joint_owners_.end(), key_of(l.owner.id()));
        if (at != joint_owners_.end() && *at == key_of(l.owner.id())) joint_owners_.erase(at);
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Stepping

void World::step(float dt) {
    sync();
    // The engine already counts out fixed steps: one Bullet step of exactly dt, no substeps.
    world_->stepSimulation(dt, 0, dt);
    // Also brings the boxes of the bodies that moved up to date, so that queries until the
    // next step, and the trigger search below, see where they went (Bullet worked them out
    // before moving them; static colliders' boxes never change).
    write_back();
    report_enters();
}

void World::detect_now() {
    sync();
    report_enters();
}

void World::write_back() {
    for (Body* up : rigid_) {
        Body& b = *up;
        if (!b.in_world || !b.dynamic()) continue;
        btRigidBody* r = b.rigid_body();
        if (!r->isActive()) continue;
        GameObject* o = b.obj.get();
        if (!o) continue;
        const btTransform& t = r->getWorldTransform();
        Quat rot = to_rb(t.getRotation());
        Vec3 pos = to_rb(t.getOrigin()) - rot * b.offset;
        Transform& tr = o->transform();
        tr.set_rotation(rot);
        tr.set_position(pos);
        // What the transform reads back (rounded through the parent chain) is what the
        // next sync compares with, so the body is not teleported onto itself.
        b.pos = tr.position();
        b.rot = tr.rotation();
        b.pose_stamp = tr.pose_stamp();
        world_->updateSingleAabb(r);
        mark_changed(b);
    }
}

namespace {

void send_enters(const std::vector<std::pair<ObjectRef, ObjectRef>>& fresh) {
    // Handlers may destroy, deactivate or create objects, load a scene or query physics:
    // only handles are held from here on, and each is checked before its call.
    for (const auto& [ra, rb] : fresh) {
        if (GameObject* a = ra.get())
            if (GameObject* b = rb.get()) a->send_trigger_enter(*b);
        if (GameObject* b = rb.get())
            if (GameObject* a = ra.get()) b->send_trigger_enter(*a);
    }
}

}  // namespace

PairKey pair_key(Id a, Id b) {
    uint64_t x = key_of(a), y = key_of(b);
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

void World::contacts_of(Body& t, std::vector<Body*>& found) {
    ContactCollector cb(*this, t.co.get(), &t, found);
    if (t.changed == report_) {
        // The trigger itself was built or moved: everything around it is new.
        world_->contactTest(t.co.get(), cb);
        return;
    }
    // Two colliders that have not moved still overlap as they did: keep those contacts and
    // look again only at what moved since the last report. In a level most triggers and
    // most colliders stand still, and the narrow phase is most of the cost of a step.
    for (Id id : t.touching)
        if (Body* o = find(id); o && o->in_world && o->changed != report_) found.push_back(o);
    const btBroadphaseProxy* tp = t.co->getBroadphaseHandle();
    for (Id id : changed_) {
        Body* o = find(id);
        if (!o || o == &t || !o->in_world || cb.seen(o)) continue;
        const btBroadphaseProxy* op = o->co->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(tp->m_aabbMin, tp->m_aabbMax, op->m_aabbMin, op->m_aabbMax)) continue;
        if (!cb.needsCollision(o->co->getBroadphaseHandle())) continue;
        world_->contactPairTest(t.co.get(), o->co.get(), cb);
    }
}

void World::report_enters() {
    ++report_;  // bodies marked since the last report carry this number
    // The lists live on between reports, so a steady level reports without allocating.
    met_.clear();
    for (Body* up : triggers_) {
        Body& b = *up;
        if (!b.in_world || !b.key.trigger) continue;
        found_.clear();
        contacts_of(b, found_);
        b.touching.clear();
        for (Body* other : found_) {
            b.touching.push_back(other->obj.id());
            met_.push_back({pair_key(b.obj.id(), other->obj.id()), static_cast<uint32_t>(met_.size()), b.obj, other->obj});
        }
    }
    changed_.clear();
    // One entry a pair, as first met; the pairs not overlapping at the last report are new.
    // (std::sort with the order met as the tie-break: a stable sort would allocate each time.)
    std::sort(met_.begin(), met_.end(),
              [](const Met& x, const Met& y) { return std::tie(x.key, x.order) < std::tie(y.key, y.order); });
    met_.erase(std::unique(met_.begin(), met_.end(), [](const Met& x, const Met& y) { return x.key == y.key; }),
               met_.end());
    std::vector<std::pair<ObjectRef, ObjectRef>> fresh;
    fresh.swap(fresh_);  // a handler below may report again (a step of its own)
    fresh.clear();
    for (const Met& m : met_)
        if (!std::binary_search(overlaps_.begin(), overlaps_.end(), m.key)) fresh.emplace_back(m.a, m.b);
    overlaps_.clear();
    for (const Met& m : met_) overlaps_.push_back(m.key);
    // Within a step, enters arrive trigger by trigger and, for each, in the creation order of
    // what it met: the broadphase's own order is an accident of its tree.
    // (Each pair is there once, so the order is total.)
    std::sort(fresh.begin(), fresh.end(), [](const auto& x, const auto& y) {
        auto order = [](const ObjectRef& r) { return r.get()->creation_order(); };
        return std::pair(order(x.first), order(x.second)) < std::pair(order(y.first), order(y.second));
    });
    send_enters(fresh);
    if (fresh_.capacity() < fresh.capacity()) fresh_.swap(fresh);
}

// ---------------------------------------------------------------------------------------
// Queries

bool World::overlapping(const GameObject& a, const GameObject& b) const {
    return std::binary_search(overlaps_.begin(), overlaps_.end(), pair_key(a.id(), b.id()));
}

bool World::bounds(const GameObject& o, Vec3& min, Vec3& max) const {
    const Body* b = find(o.id());
    if (!b || !b->in_world) return false;
    const btCollisionObject& co = *b->co;
    btVector3 mn, mx;
    co.getCollisionShape()->getAabb(co.getWorldTransform(), mn, mx);
    min = to_rb(mn);
    max = to_rb(mx);
    return true;
}

bool World::raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit, uint32_t layer_mask,
                    bool hit_triggers, const GameObject* ignore, bool exact) {
    float len = direction.length();
    if (!(len > 1e-8f) || !finite(origin) || !finite(direction) || !(max_distance > 0)) return false;
    Vec3 dir = direction / len;
    float reach = std::min(max_distance, k_max_ray);
    btVector3 from = to_bt(origin), to = to_bt(origin + dir * reach);
    RayFilter cb(*this, from, to, layer_mask, hit_triggers, ignore, exact);
    CrowdBroadphase::Scope scope(*broadphase_, wants_crowd(layer_mask), &cb.m_closestHitFraction);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const Body* b = body_of(cb.m_collisionObject);
    GameObject* o = b ? b->obj.get() : nullptr;
    if (!o) return false;
    hit.object = o;
    hit.point = to_rb(cb.m_hitPointWorld);
    hit.normal = to_rb(cb.m_hitNormalWorld).normalized();
    hit.distance = cb.m_closestHitFraction * reach;
    return true;
}

std::vector<GameObject*> World::overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask) {
    std::vector<GameObject*> out;
    if (!finite(center) || !(radius >= 0) || !std::isfinite(radius)) return out;
    btSphereShape shape(std::max(radius, k_min_extent));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    std::vector<Body*> found;
    ContactCollector cb(*this, &probe, nullptr, found);
    cb.mask = layer_mask;
    CrowdBroadphase::Scope scope(*broadphase_, wants_crowd(layer_mask));
    world_->contactTest(&probe, cb);
    for (Body* b : found)
        if (GameObject* o = b->obj.get()) out.push_back(o);
    std::sort(out.begin(), out.end(),
              [](const GameObject* a, const GameObject* b) { return a->creation_order() < b->creation_order(); });
    return out;
}

bool World::sweep_capsule(const Vec3& from, const Vec3& to, float radius, float height, RaycastHit& hit,
                          uint32_t layer_mask, const GameObject* ignore) {
    Vec3 motion = to - from;
    if (!finite(from) || !finite(to) || !(motion.length_sq() > 1e-12f) || !(radius > 0) || !std::isfinite(radius) ||
        !std::isfinite(height))
        return false;
    btCapsuleShape shape(radius, std::max(0.0f, height - 2 * radius));
    btTransform a(btQuaternion::getIdentity(), to_bt(from)), b(btQuaternion::getIdentity(), to_bt(to));
    SweepFilter cb(*this, a.getOrigin(), b.getOrigin(), layer_mask, ignore);
    CrowdBroadphase::Scope scope(*broadphase_, wants_crowd(layer_mask));
    world_->convexSweepTest(&shape, a, b, cb, 0);
    if (!cb.hasHit()) return false;
    const Body* body = body_of(cb.m_hitCollisionObject);
    GameObject* o = body ? body->obj.get() : nullptr;
    if (!o) return false;
    hit.object = o;
    hit.point = to_rb(cb.m_hitPointWorld);
    hit.normal = to_rb(cb.m_hitNormalWorld).normalized();
    hit.distance = cb.m_closestHitFraction * motion.length();
    return true;
}

}  // namespace rb::physics
