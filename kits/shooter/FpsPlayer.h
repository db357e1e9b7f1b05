// The first-person player: a capsule body moved against the level by physics sweeps, a
// camera with yaw on the body and clamped pitch on the camera, hit points, death and the
// fade that follows it, the restart-level operation, and slow-motion bullet time.
//
// The object this sits on is the player's root, at the feet, tagged "Player"; its capsule
// collider (layer k_layer_player) is what triggers and enemies' shots meet. The controls
// come from the PlayerInput on the same object: a subclass of it (a game's own mapping) when
// there is one, else the plain component.
//
// Scene fields (defaults in brackets):
//   hit_points, max_hit_points [100, 100]
//   walk_speed, sprint_speed, crouch_speed, prone_speed   [4.2, 6.8, 2.2, 1.0] m/s
//   acceleration [45] m/s² on the ground; air_control [0.3] share of it in the air
//   jump_height [1.1] m; stand_height, crouch_height, prone_height [1.8, 1.2, 0.6] m
//   radius [0.35] m; step_offset [0.4] m; slope_limit [45] degrees
//   look_sensitivity [2.2] degrees per unit of look input; pitch_limit [85] degrees
//   lean_angle [12] degrees, lean_distance [0.35] m
//   camera: the view camera object (a child; its Camera's field of view is the hip view)
//   reload_after_fade [true]: the death fade ends in a reload of the scene; off where the
//       game shows its own level-failed screen instead
//   death_sound ["death"]; footstep_sound ["footstep"], heard once a stride; fade_image: an Image whose alpha follows the fade (optional);
//   health_text: a Text that shows the hit points (optional)
//   bullet_time_length [5] real seconds, bullet_time_scale [0.3]
//   built_in_menu [false]: "Pause" or "Main Menu" opens the kit's own small menu (the game
//       stops; "RESUME", "RESTART LEVEL"), for scenes without a menu of their own
// Run-time fields: dead, restarting, fade (0..1), grounded, stance, kills, hits_taken,
// menu_open.
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "kits/shooter/Shooter.h"

namespace rb {

class PlayerInput;
class Camera;
class WeaponInventory;

enum class Stance { stand, crouch, prone };

class FpsPlayer : public Component {
public:
    // How long the screen takes to fade to black after death or on restart.
    static constexpr float k_fade_seconds = 1.2f;

    float hit_points = 100;
    float max_hit_points = 100;

    float walk_speed = 4.2f;
    float sprint_speed = 6.8f;
    float crouch_speed = 2.2f;
    float prone_speed = 1.0f;
    float acceleration = 45;
    float air_control = 0.3f;
    float jump_height = 1.1f;
    float stand_height = 1.8f;
    float crouch_height = 1.2f;
    float prone_height = 0.6f;
    float radius = 0.35f;
    float step_offset = 0.4f;
    float slope_limit = 45;

    float look_sensitivity = 2.2f;
    float pitch_limit = 85;
    float lean_angle = 12;
    float lean_distance = 0.35f;
    ObjectRef camera;

    bool reload_after_fade = true;
    std::string death_sound = "death";
    std::string footstep_sound = "footstep";
    ObjectRef fade_image;
    ObjectRef health_text;

    float bullet_time_length = 5;
    float bullet_time_scale = 0.3f;
    bool built_in_menu = false;

    // Run-time state.
    bool dead = false;
    bool restarting = false;
    float fade = 0;
    bool grounded = false;
    Stance stance = Stance::stand;
    int32_t kills = 0;
    int32_t hits_taken = 0;
    bool menu_open = false;

    void start() override;
    void update() override;
    void on_gui(Gui& gui) override;

    // Heals within the maximum. Food and drink heal gradually (over about two seconds);
    // anything else at once. The dead are not healed.
    void heal(float amount, bool food_or_drink);
    void Heal(float amount) { heal(amount, false); }
    // A hit on the player; returns whether it was taken. Below 1 hit point the player dies.
    bool apply_damage(const DamageInfo& info);
    // The death operation: runs once.
    void die();
    // The restart-level operation: time scale 1, fade to black, reload the scene.
    void restart_level();
    void RestartLevel() { restart_level(); }
    // Bullet time for `real_seconds` (<= 0: until stopped).
    void start_bullet_time(float real_seconds);
    void stop_bullet_time();
    bool bullet_time_active() const;
    void BulletTime(float real_seconds) { start_bullet_time(real_seconds); }
    // The built-in menu: the game stands still while it is open.
    void open_menu();
    void close_menu();

    // What weapons and the game read.
    PlayerInput* input() const;
    WeaponInventory* inventory() const;
    Transform& view() const;  // the camera's transform (checked)
    Vec3 eye_position() const;
    Vec3 aim_direction() const;
    Vec3 velocity() const { return velocity_; }
    // Horizontal speed as a share of walking speed (0 standing still, 1 walking).
    float motion_fraction() const;
    bool aiming() const;
    bool sprinting() const { return sprinting_; }
    float body_height() const { return height_; }
    Vec3 body_centre() const;

    // Weapon feedback: a kick of the view that recovers by itself.
    void add_recoil(float pitch_degrees, float yaw_degrees);
    // Aim-down-sights field of view requested by the gun in hand (0: the hip view).
    void set_zoom_fov(float fov) { zoom_fov_ = fov; }
    // The hip view's field of view (the player's setting; the camera's own until set).
    void set_base_fov(float fov) { base_fov_ = fov; }
    // Turns body and camera so that the view centre looks at `point`.
    void look_at(const Vec3& point);
    // A kill the player made (the damage component reports it).
    void count_kill() { ++kills; }

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<FpsPlayer>& c) { describe_fields(c); }

private:
    void look(const PlayerInput* in, float dt);
    void update_stance(const PlayerInput* in);
    void move(const PlayerInput* in, float dt);
    void place_camera(const PlayerInput* in, float dt);
    void update_fade(float real_dt);
    void show_health();
    void footsteps(float dt);
    bool sweep(const Vec3& feet, const Vec3& delta, float height, RaycastHit& hit) const;
    Vec3 slide(Vec3 feet, Vec3 delta, bool walking, bool* hit_ground, bool* hit_ceiling);
    bool ground_probe(const Vec3& feet, float distance, RaycastHit& hit) const;
    bool step_edge(const RaycastHit& hit, const Vec3& feet) const;
    bool head_room(float height) const;
    void set_body_height(float h);

    float pitch_ = 0;          // degrees, up positive
    float recoil_pitch_ = 0;   // view kick on top of the aim, recovering
    float recoil_yaw_ = 0;
    float lean_ = 0;           // -1 left .. +1 right, smoothed
    float height_ = 1.8f;      // current body height, smoothed between stances
    float camera_height_ = 1.68f;
    float base_fov_ = 65;
    float zoom_fov_ = 0;
    float bob_phase_ = 0;
    Vec3 velocity_;
    bool sprinting_ = false;
    bool was_grounded_ = false;
    bool was_grounded_step_ = true;
    float stride_ = 0;  // metres walked since the last footstep
    float pending_heal_ = 0;   // food and drink still to heal
    bool fading_ = false;
    bool reload_at_fade_end_ = false;
    bool reload_requested_ = false;
    float scale_before_menu_ = 1;
};

template <class T>
void FpsPlayer::describe_fields(ClassBuilder<T>& c) {
    c.field("hit_points", &FpsPlayer::hit_points);
    c.field("max_hit_points", &FpsPlayer::max_hit_points);
    c.field("walk_speed", &FpsPlayer::walk_speed);
    c.field("sprint_speed", &FpsPlayer::sprint_speed);
    c.field("crouch_speed", &FpsPlayer::crouch_speed);
    c.field("prone_speed", &FpsPlayer::prone_speed);
    c.field("acceleration", &FpsPlayer::acceleration);
    c.field("air_control", &FpsPlayer::air_control);
    c.field("jump_height", &FpsPlayer::jump_height);
    c.field("stand_height", &FpsPlayer::stand_height);
    c.field("crouch_height", &FpsPlayer::crouch_height);
    c.field("prone_height", &FpsPlayer::prone_height);
    c.field("radius", &FpsPlayer::radius);
    c.field("step_offset", &FpsPlayer::step_offset);
    c.field("slope_limit", &FpsPlayer::slope_limit);
    c.field("look_sensitivity", &FpsPlayer::look_sensitivity);
    c.field("pitch_limit", &FpsPlayer::pitch_limit);
    c.field("lean_angle", &FpsPlayer::lean_angle);
    c.field("lean_distance", &FpsPlayer::lean_distance);
    c.field("camera", &FpsPlayer::camera);
    c.field("reload_after_fade", &FpsPlayer::reload_after_fade);
    c.field("death_sound", &FpsPlayer::death_sound);
    c.field("footstep_sound", &FpsPlayer::footstep_sound);
    c.field("fade_image", &FpsPlayer::fade_image);
    c.field("health_text", &FpsPlayer::health_text);
    c.field("bullet_time_length", &FpsPlayer::bullet_time_length);
    c.field("bullet_time_scale", &FpsPlayer::bullet_time_scale);
    c.field("built_in_menu", &FpsPlayer::built_in_menu);
    c.runtime_field("dead", &FpsPlayer::dead);
    c.runtime_field("restarting", &FpsPlayer::restarting);
    c.field("fade", &FpsPlayer::fade);
    c.runtime_field("grounded", &FpsPlayer::grounded);
    c.enum_field("stance", &FpsPlayer::stance,
                 {{"stand", Stance::stand}, {"crouch", Stance::crouch}, {"prone", Stance::prone}});
    c.runtime_field("kills", &FpsPlayer::kills);
    c.runtime_field("hits_taken", &FpsPlayer::hits_taken);
    c.runtime_field("menu_open", &FpsPlayer::menu_open);
    c.op("Heal", &FpsPlayer::Heal);
    c.op("RestartLevel", &FpsPlayer::RestartLevel);
    c.op("BulletTime", &FpsPlayer::BulletTime);
    c.op("StopBulletTime", &FpsPlayer::stop_bullet_time);
    c.op("Die", &FpsPlayer::die);
}

}  // namespace rb
