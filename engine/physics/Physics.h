// Physics on Bullet: colliders (from each object's collider data), trigger contacts, rigid
// bodies and ray casts. Steps at 1/50 s of game time, none while the time scale is 0.
//
// Trigger enter: when two colliders begin to overlap and one of them is a trigger,
// on_trigger_enter(other) is called once on the components of both objects, at the physics
// step where the overlap begins. Leaving and entering again calls it again. A destroyed or
// deactivated object no longer overlaps anything.
#pragma once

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

    // Backing storage the physics system owns.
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
    // hit unless hit_triggers is set.
    static bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                        uint32_t layer_mask = k_all_layers, bool hit_triggers = false);
    // Objects whose colliders overlap a sphere.
    static std::vector<GameObject*> overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask = k_all_layers);
    // Moves a capsule (kinematic character shapes) and returns the first blocking hit.
    static bool sweep_capsule(const Vec3& from, const Vec3& to, float radius, float height, RaycastHit& hit,
                              uint32_t layer_mask = k_all_layers, const GameObject* ignore = nullptr);
    // Switches one object's collider off and on (removes it from contacts and rays).
    static void set_collider_enabled(GameObject& obj, bool on);
    static bool collider_enabled(const GameObject& obj);
    // Makes `probe` (an object with a trigger or solid collider) overlap `trigger` now and
    // reports contacts at the next step; used by the scenario runner.
    static void step_now();

    // The system the program registers with the engine.
    static System& system();
    static void reset();
};

}  // namespace rb
