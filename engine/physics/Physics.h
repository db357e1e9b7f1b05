// Physics on Bullet: colliders (from each object's collider data), trigger contacts, rigid
// bodies and ray casts. Steps at 1/50 s of game time, none while the time scale is 0.
//
// Trigger enter: when two colliders begin to overlap and one of them is a trigger,
// on_trigger_enter(other) is called once on the components of both objects, at the physics
// step where the overlap begins. Leaving and entering again calls it again. A destroyed or
// deactivated object no longer overlaps anything.
//
// Which objects take part: every object active in the hierarchy, not being destroyed, with a
// collider that is not switched off (set_collider_enabled). With a Rigidbody it is moved by
// physics (or, kinematic, pushes bodies as code moves it); without one it is a collider that
// code may move at any time. An object never collides with, or triggers, its own ancestors
// and descendants: the parts of one thing do not "enter" each other. Two colliders without
// bodies still report trigger enters (a trigger carried by code into a static trigger).
//
// Colliders: box `size`, sphere `radius`, capsule `radius` and total `height` along Y, mesh
// (the object's own triangles mesh; as its convex hull for triggers and bodies), all moved
// by `center` and scaled by the transform's lossy scale (spheres and capsule radii by the
// largest axis). Layers outside 0..31 are read as 0, with a warning.
//
// When Bullet sees changes: every physics step first brings the world up to date with the
// scene (new, moved, re-parented, resized, deactivated, destroyed colliders). Queries do the
// same at their first call in a frame, so they see the scene as it was then or as the last
// step left it. Code that moves, creates or activates colliders and queries them within the
// same frame calls sync_transforms() in between. Objects destroyed, deactivated or switched
// off are never hit, whenever that happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace rb {

// Layers: a collider's layer (ColliderData::layer, 0..31) and masks of layers.
constexpr uint32_t k_all_layers = 0xffffffffu;
constexpr int k_layer_ignore_raycast = 2;  // triggers and probes that rays pass through

enum class ForceMode { force, impulse, velocity_change, acceleration };

// A body moved by physics. Needs a collider on the same object.
class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool is_kinematic = false;
    Vec3 center_of_mass_offset;

    void awake() override;  // warns when the object has no collider

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& v);
    void add_force(const Vec3& f, ForceMode mode = ForceMode::force);
    void add_force_at_position(const Vec3& f, const Vec3& world_point, ForceMode mode = ForceMode::force);
    void add_torque(const Vec3& t, ForceMode mode = ForceMode::force);
    Vec3 world_center_of_mass() const;
    bool sleeping() const;
    void wake_up();

    static void describe(ClassBuilder<Rigidbody>& c);

    // A copy of the settings (a pooled character's saved state) never carries the link to
    // the physics world's body below, which only that world sets.
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o) : Component(o) { *this = o; }
    Rigidbody& operator=(const Rigidbody& o) {
        mass = o.mass;
        drag = o.drag;
        angular_drag = o.angular_drag;
        use_gravity = o.use_gravity;
        is_kinematic = o.is_kinematic;
        center_of_mass_offset = o.center_of_mass_offset;
        return *this;
    }

    // Backing storage the physics system owns (a btRigidBody while the object is in the
    // world, null otherwise).
    void* body = nullptr;
};

struct RaycastHit {
    GameObject* object = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

class Physics {
public:
    static Vec3 gravity();
    static void set_gravity(const Vec3& g);
    // Nearest hit along the ray within max_distance on the given layers. Triggers are not
    // hit unless hit_triggers is set; colliders on layer k_layer_ignore_raycast never are,
    // nor is a collider the ray starts inside. A zero direction hits nothing. `ignore` and
    // everything below it are passed through (a character looking out of its own body).
    static bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                        uint32_t layer_mask = k_all_layers, bool hit_triggers = false,
                        const GameObject* ignore = nullptr);
    // Straight down from `origin`, as raycast (triggers are not hit), for keeping characters
    // on the ground: boxes and spheres are met by an exact test rather than Bullet's
    // general one, which on a level's wide ground box is the larger part of a walking
    // character's frame.
    static bool ground_ray(const Vec3& origin, float max_distance, RaycastHit& hit,
                           uint32_t layer_mask = k_all_layers);
    // Objects whose colliders (triggers too) overlap a sphere, each once, in creation order.
    static std::vector<GameObject*> overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask = k_all_layers);
    // Moves a capsule (kinematic character shapes; `height` is the total height along Y,
    // like a capsule collider) and returns the first blocking hit. Triggers do not block;
    // `ignore` and everything below it are passed through. A surface met while moving along
    // it or away from it does not block either, so a body resting on the ground can walk
    // and lift off, while moving into that ground is blocked at once (distance 0).
    static bool sweep_capsule(const Vec3& from, const Vec3& to, float radius, float height, RaycastHit& hit,
                              uint32_t layer_mask = k_all_layers, const GameObject* ignore = nullptr);
    // Switches one object's collider off and on (removes it from contacts and rays).
    static void set_collider_enabled(GameObject& obj, bool on);
    static bool collider_enabled(const GameObject& obj);
    // Brings the world up to date with the scene now, for queries later in this frame.
    static void sync_transforms();
    // While one lives, queries use the world as the last sync left it rather than bringing
    // it up to date: an onlooker between frames (the bot) then changes nothing that the
    // game's own frames see, and a replay without it goes the same way. (collider_bounds
    // still adds the object's body: onlookers use collider_centre instead.)
    struct Onlooker {
        Onlooker();
        ~Onlooker();
        Onlooker(const Onlooker&) = delete;
        Onlooker& operator=(const Onlooker&) = delete;
    };
    // Brings the world up to date with the scene now and reports the trigger enters that
    // this shows, without moving any body or advancing time (works at time scale 0 too).
    // The scenario runner uses it to make a contact happen at once.
    static void step_now();
    // Whether the colliders of two objects overlap as of the last step (or step_now), for
    // pairs where one of them is a trigger.
    static bool overlapping(const GameObject& a, const GameObject& b);
    // The world-space box around an object's collider as physics sees it; false when the
    // object takes no part in physics now.
    static bool collider_bounds(const GameObject& obj, Vec3& min, Vec3& max);

    // Static level geometry (solid colliders without a Rigidbody on the masked layers), for
    // building navigation: a number that changes whenever any of it is added, moved,
    // rebuilt or removed, and its surfaces as world-space triangles, three corners each
    // (spheres and capsules as their boxes). Both bring the world up to date first (a full
    // sync: call them once a frame, not per character), except for an onlooker.
    static uint64_t static_revision(uint32_t layer_mask = k_all_layers);
    static void static_triangles(std::vector<Vec3>& out, uint32_t layer_mask = k_all_layers);

    // Crowd layers: where a scene has many colliders that code moves every frame (the hit
    // zones of a crowd of characters), naming their layers here makes moving them cheap and
    // keeps them out of the way of queries that do not look for them (a ray or sweep whose
    // mask leaves every crowd layer out never walks them). Nothing that a query, a contact
    // or a trigger finds changes. Applies to worlds made after the call (the next scene);
    // reset() keeps it, as the kit that set it stays installed.
    static void set_crowd_layers(uint32_t layer_mask);
    static uint32_t crowd_layers();
    // How many colliders of the current world are kept as crowd now (tests, benchmarks).
    static size_t crowd_count();

    // The system the program registers with the engine.
    static System& system();
    // Forgets the world, switched-off colliders and gravity (a fresh start for tests).
    static void reset();
    // Registers Rigidbody and TriggerRelay (TriggerRelay.h) with the class registry. Safe to
    // call again.
    static void register_components();
};

}  // namespace rb
