#include "kits/shooter/FpsPlayer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "kits/shooter/Feedback.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "kits/shooter/BulletTime.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

// The body keeps this gap to whatever it touches, so that it never starts a move already
// overlapping a surface (an overlapped surface would not stop the next sweep).
constexpr float k_skin = 0.02f;
constexpr float k_terminal_fall_speed = 55;
constexpr float k_stance_change_speed = 4;   // m/s of body height
constexpr float k_food_heal_rate = 25;       // hit points per second
constexpr float k_eye_below_top = 0.12f;
// Part of each recoil kick moves the aim for good (the player pulls it back down); the rest
// recovers by itself at this rate.
constexpr float k_recoil_kept = 0.3f;
constexpr float k_recoil_recovery = 9;       // 1/s, exponential
constexpr float k_fov_speed = 12;            // 1/s, exponential
constexpr float k_lean_speed = 6;            // full lean per second
constexpr float k_bob_amplitude = 0.035f;
constexpr float k_bob_cycles_per_metre = 0.55f;

float exp_approach(float current, float target, float rate, float dt) {
    return target + (current - target) * std::exp(-rate * dt);
}

Vec3 horizontal(const Vec3& v) { return {v.x, 0, v.z}; }

}  // namespace

void FpsPlayer::start() {
    height_ = stand_height;
    camera_height_ = height_ - k_eye_below_top;
    if (GameObject* cam = camera.get()) {
        float p = cam->transform().local_euler_angles().x;
        pitch_ = -(p > 180 ? p - 360 : p);
        if (auto* c = cam->get_component<Camera>()) base_fov_ = c->field_of_view;
    }
    set_body_height(height_);
    show_health();
}

PlayerInput* FpsPlayer::input() const {
    // A game's own input mapping (a subclass) wins over the plain fields a prefab brings, so
    // that adding it to the player is all a game has to do.
    PlayerInput* plain = nullptr;
    for (const auto& c : game_object().components())
        if (auto* in = dynamic_cast<PlayerInput*>(c.get())) {
            if (typeid(*in) != typeid(PlayerInput)) return in;
            if (!plain) plain = in;
        }
    return plain;
}

WeaponInventory* FpsPlayer::inventory() const {
    if (auto* inv = get_component<WeaponInventory>()) return inv;
    return game_object().get_component_in_children<WeaponInventory>(true);
}

Transform& FpsPlayer::view() const { return camera.checked().transform(); }

Vec3 FpsPlayer::eye_position() const {
    if (GameObject* cam = camera.get()) return cam->transform().position();
    return transform().position() + Vec3{0, camera_height_, 0};
}

Vec3 FpsPlayer::aim_direction() const {
    if (GameObject* cam = camera.get()) return cam->transform().forward();
    return transform().forward();
}

float FpsPlayer::motion_fraction() const {
    return walk_speed > 0 ? horizontal(velocity_).length() / walk_speed : 0.0f;
}

bool FpsPlayer::aiming() const {
    const PlayerInput* in = input();
    return in && in->zoomHold && !dead && !sprinting_;
}

Vec3 FpsPlayer::body_centre() const { return transform().position() + Vec3{0, height_ * 0.6f, 0}; }

bool FpsPlayer::bullet_time_active() const { return BulletTime::active(); }

void FpsPlayer::start_bullet_time(float real_seconds) {
    if (dead) return;
    BulletTime::start(real_seconds, bullet_time_scale);
}

void FpsPlayer::stop_bullet_time() { BulletTime::stop(); }

// ---------------------------------------------------------------------------------------
// Hit points, death, restart

void FpsPlayer::heal(float amount, bool food_or_drink) {
    if (dead || !(amount > 0)) return;
    if (food_or_drink) {
        pending_heal_ += amount;
        return;
    }
    hit_points = std::min(max_hit_points, hit_points + amount);
    show_health();
}

bool FpsPlayer::apply_damage(const DamageInfo& info) {
    if (dead || !(info.amount > 0)) return false;
    hit_points -= info.amount;
    ++hits_taken;
    Feedback::player_hurt(info.attacker_position, info.amount, max_hit_points);
    show_health();
    if (hit_points < 1) die();
    return true;
}

void FpsPlayer::die() {
    if (dead) return;
    close_menu();
    dead = true;
    ShooterHooks::run(ShooterHooks::player_dying, this, "player death", *this);
    BulletTime::stop();
    if (!death_sound.empty()) Sound::play(death_sound);
    velocity_ = {0, std::min(velocity_.y, 0.0f), 0};
    pending_heal_ = 0;
    ShooterHooks::run(ShooterHooks::player_death_report, this, "player death", *this);
    fading_ = true;
    reload_at_fade_end_ = reload_after_fade;
}

void FpsPlayer::restart_level() {
    if (restarting) return;
    restarting = true;
    ShooterHooks::run(ShooterHooks::player_restart, this, "restart", *this);
    BulletTime::stop();
    Time::set_time_scale(1);
    fading_ = true;
    reload_at_fade_end_ = true;
}

void FpsPlayer::open_menu() {
    if (menu_open || dead || restarting) return;
    menu_open = true;
    scale_before_menu_ = Time::time_scale();
    Time::set_time_scale(0);
    if (const PlayerInput* in = input(); in && in->read_touch_input) {
        // The mouse leaves the view for the menu's buttons.
        TouchInput::set_cursor_locked(false);
        TouchInput::set_cursor_visible(true);
    }
}

void FpsPlayer::close_menu() {
    if (!menu_open) return;
    menu_open = false;
    Time::set_time_scale(scale_before_menu_);
    if (const PlayerInput* in = input(); in && in->read_touch_input) {
        TouchInput::set_cursor_locked(true);
        TouchInput::set_cursor_visible(false);
    }
}

void FpsPlayer::on_gui(Gui& gui) {
    if (!menu_open) return;
    const float w = 320, h = 56;
    const float x = (static_cast<float>(gui.screen_width()) - w) * 0.5f;
    const float y = static_cast<float>(gui.screen_height()) * 0.5f - h * 1.5f;
    gui.box({x - 20, y - 70, w + 40, h * 3 + 110}, "PAUSED");
    if (gui.button({x, y, w, h}, "RESUME")) close_menu();
    if (gui.button({x, y + h * 1.5f, w, h}, "RESTART LEVEL")) {
        menu_open = false;
        restart_level();
    }
}

void FpsPlayer::update_fade(float real_dt) {
    if (!fading_) return;
    // Real time: the fade finishes even when something has stopped the game clock.
    fade = std::min(1.0f, fade + real_dt / k_fade_seconds);
    if (GameObject* img = fade_image.get())
        if (auto* image = img->get_component<Image>()) {
            image->color.a = fade;
            img->set_active(true);
        }
    if (fade >= 1 && reload_at_fade_end_ && !reload_requested_) {
        reload_requested_ = true;
        Engine::get().request_scene(scene().name());
    }
}

void FpsPlayer::show_health() {
    const int shown = static_cast<int>(std::ceil(std::max(hit_points, 0.0f)));
    ShooterHooks::run(ShooterHooks::health_shown, this, "health display", *this, shown);
    GameObject* o = health_text.get();
    if (!o) return;
    if (auto* t = o->get_component<Text>()) t->text = std::to_string(shown);
}

// ---------------------------------------------------------------------------------------
// Per frame

void FpsPlayer::update() {
    update_fade(Time::unscaled_delta_time());
    const PlayerInput* in = dead || restarting ? nullptr : input();
    if (built_in_menu && in && (in->pausePress || in->menuPress)) {
        if (menu_open) close_menu();
        else open_menu();
    }
    const float dt = Time::delta_time();
    if (!(dt > 0) || menu_open) return;  // paused: the body and the view hold still

    if (in && in->bulletTimePress) {
        if (BulletTime::active())
            BulletTime::stop();
        else
            start_bullet_time(bullet_time_length);
    }
    if (pending_heal_ > 0) {
        float step = std::min(pending_heal_, k_food_heal_rate * dt);
        pending_heal_ -= step;
        hit_points = std::min(max_hit_points, hit_points + step);
        show_health();
    }
    look(in, dt);
    update_stance(in);
    move(in, dt);
    place_camera(in, dt);
    Feedback::set_view(eye_position(), aim_direction());
    Sound::set_listener(eye_position(), aim_direction());
    footsteps(dt);
}

void FpsPlayer::footsteps(float dt) {
    // One step every stride's length of ground covered, heard from the feet; a landing
    // is one heavier step.
    if (grounded && !was_grounded_step_) Sound::play_at(footstep_sound, transform().position(), 0.9f);
    was_grounded_step_ = grounded;
    if (!grounded || footstep_sound.empty()) return;
    float speed = horizontal(velocity_).length();
    if (speed < 0.4f) {
        stride_ = 0.5f;  // the first step of the next walk comes soon after starting
        return;
    }
    float stride = stance == Stance::stand ? (sprinting_ ? 2.1f : 1.6f) : 1.1f;
    stride_ += speed * dt;
    if (stride_ < stride) return;
    stride_ -= stride;
    float volume = stance == Stance::stand ? (sprinting_ ? 0.8f : 0.55f) : 0.3f;
    Sound::play_at(footstep_sound, transform().position(), volume);
}

void FpsPlayer::look(const PlayerInput* in, float dt) {
    float fov_share = 1;
    if (GameObject* cam = camera.get())
        if (auto* c = cam->get_component<Camera>(); c && base_fov_ > 0) fov_share = c->field_of_view / base_fov_;
    float yaw = transform().euler_angles().y;
    if (in) {
        // Look input is already per frame (normalised to 60 frames a second), so it is not
        // scaled by the frame time; zoomed in, the same input turns the view less.
        yaw += in->lookX * look_sensitivity * fov_share;
        pitch_ += in->lookY * look_sensitivity * fov_share;
    }
    pitch_ = clampf(pitch_, -pitch_limit, pitch_limit);
    transform().set_rotation(Quat::euler({0, yaw, 0}));

    float keep = std::exp(-k_recoil_recovery * dt);
    recoil_pitch_ *= keep;
    recoil_yaw_ *= keep;
}

void FpsPlayer::add_recoil(float pitch_degrees, float yaw_degrees) {
    pitch_ = clampf(pitch_ + pitch_degrees * k_recoil_kept, -pitch_limit, pitch_limit);
    recoil_pitch_ += pitch_degrees * (1 - k_recoil_kept);
    recoil_yaw_ += yaw_degrees;
}

void FpsPlayer::look_at(const Vec3& point) {
    lean_ = 0;
    recoil_pitch_ = recoil_yaw_ = 0;
    // The eye sits on the body's axis once lean is gone, so one pass finds the angles.
    place_camera(nullptr, 0);
    Vec3 d = point - eye_position();
    if (d.length_sq() < 1e-8f) return;
    transform().set_rotation(Quat::euler({0, yaw_of(d), 0}));
    pitch_ = clampf(std::atan2(d.y, horizontal(d).length()) * k_rad2deg, -pitch_limit, pitch_limit);
    place_camera(nullptr, 0);
}

void FpsPlayer::update_stance(const PlayerInput* in) {
    Stance want = Stance::stand;
    if (in && in->proneHold)
        want = Stance::prone;
    else if (in && in->crouchHold)
        want = Stance::crouch;
    auto height_of = [&](Stance s) {
        return s == Stance::prone ? prone_height : s == Stance::crouch ? crouch_height : stand_height;
    };
    // Getting up under a low ceiling goes only as high as there is room for.
    auto fits = [&](Stance s) { return height_of(s) <= height_ + 1e-3f || head_room(height_of(s)); };
    while (want != Stance::prone && !fits(want)) want = want == Stance::stand ? Stance::crouch : Stance::prone;
    stance = want;
    float target = height_of(stance);
    float dt = Time::delta_time();
    float h = target > height_ ? std::min(target, height_ + k_stance_change_speed * dt)
                               : std::max(target, height_ - k_stance_change_speed * dt);
    if (h != height_) set_body_height(h);
}

void FpsPlayer::set_body_height(float h) {
    height_ = std::max(h, 2 * radius + 0.01f);
    camera_height_ = height_ - k_eye_below_top;
    if (!game_object().collider) game_object().collider = ColliderData{};
    ColliderData& c = *game_object().collider;
    c.shape = ColliderShape::capsule;
    c.radius = radius;
    c.height = height_;
    c.center = {0, height_ * 0.5f, 0};
    game_object().note_change();
}

bool FpsPlayer::head_room(float height) const {
    float rise = height - height_;
    if (rise <= 0) return true;
    RaycastHit hit;
    return !sweep(transform().position(), {0, rise + k_skin, 0}, height_, hit);
}

bool FpsPlayer::sweep(const Vec3& feet, const Vec3& delta, float height, RaycastHit& hit) const {
    Vec3 c = feet + Vec3{0, height * 0.5f, 0};
    return Physics::sweep_capsule(c, c + delta, radius, height, hit, k_mask_player_move, &game_object());
}

bool FpsPlayer::ground_probe(const Vec3& feet, float distance, RaycastHit& hit) const {
    if (!sweep(feet, {0, -distance, 0}, height_, hit)) return false;
    return hit.normal.y >= std::cos(slope_limit * k_deg2rad) ||
           step_edge(hit, feet - Vec3{0, std::max(0.0f, hit.distance - k_skin), 0});
}

// Whether a contact low on the body is the edge of walkable ground (a kerb, a stair nose):
// the capsule's round bottom meets such an edge at a slant, so its normal alone looks too
// steep; the surface just beyond the contact tells edge from steep slope.
bool FpsPlayer::step_edge(const RaycastHit& hit, const Vec3& feet) const {
    if (hit.normal.y <= 0.05f || hit.point.y - feet.y > step_offset + 1e-3f) return false;
    Vec3 away = horizontal(hit.point - feet);
    if (away.length_sq() < 1e-8f) return false;
    Vec3 probe = hit.point + away.normalized() * 0.03f + Vec3{0, 0.05f, 0};
    RaycastHit top;
    return Physics::raycast(probe, {0, -1, 0}, 0.1f, top, k_mask_player_move) &&
           top.normal.y >= std::cos(slope_limit * k_deg2rad);
}

// Moves the body by `delta`, sliding along whatever stops it. Walking, a face steeper than
// the slope limit is treated as an upright wall so that sliding never climbs it, unless it
// is the edge of a step low enough to ride up onto.
Vec3 FpsPlayer::slide(Vec3 feet, Vec3 delta, bool walking, bool* hit_ground, bool* hit_ceiling) {
    const float walkable = std::cos(slope_limit * k_deg2rad);
    for (int i = 0; i < 4; ++i) {
        float len = delta.length();
        if (len < 1e-6f) break;
        Vec3 dir = delta / len;
        RaycastHit hit;
        if (!sweep(feet, delta, height_, hit)) {
            feet += delta;
            break;
        }
        Vec3 n = hit.normal;
        if (dot(n, dir) > 0) n = -n;
        // Stop short by the skin measured along the surface's normal, so that a body pushed
        // along a wall at a slant keeps its gap too.
        float travel = std::max(0.0f, hit.distance - k_skin / std::max(-dot(n, dir), 0.1f));
        feet += dir * travel;
        if (n.y >= walkable && hit_ground) *hit_ground = true;
        if (n.y < -0.5f && hit_ceiling) *hit_ceiling = true;
        if (walking && n.y < walkable && !step_edge(hit, feet)) {
            n.y = 0;
            n = n.normalized();
            if (n.length_sq() < 0.5f) break;
        }
        Vec3 rest = dir * (len - travel);
        delta = rest - n * dot(rest, n);
    }
    return feet;
}

void FpsPlayer::move(const PlayerInput* in, float dt) {
    const float g = std::max(0.0f, -Physics::gravity().y);
    Vec3 feet = transform().position();
    const Vec3 start = feet;

    // Wanted horizontal velocity.
    float mx = in ? in->moveX : 0, my = in ? in->moveY : 0;
    Vec3 fwd = horizontal(transform().forward()).normalized(), right = horizontal(transform().right()).normalized();
    Vec3 wish = right * mx + fwd * my;
    if (wish.length() > 1) wish = wish.normalized();
    sprinting_ = in && in->sprintHold && stance == Stance::stand && my > 0.1f && !in->zoomHold;
    float speed = stance == Stance::prone ? prone_speed
                  : stance == Stance::crouch ? crouch_speed
                  : sprinting_ ? sprint_speed
                               : walk_speed;
    if (in && in->zoomHold) speed = std::min(speed, walk_speed * 0.6f);
    Vec3 target = wish * speed;
    Vec3 vh = horizontal(velocity_);
    float accel = (grounded ? acceleration : acceleration * air_control) * dt;
    Vec3 dv = target - vh;
    if (dv.length() > accel) dv = dv.normalized() * accel;
    vh += dv;
    float vy = velocity_.y;

    bool jumped = false;
    if (grounded && in && in->jumpPress && stance == Stance::stand && height_ >= stand_height - 1e-3f) {
        if (head_room(height_ + 0.2f)) {
            vy = std::sqrt(2 * g * jump_height);
            jumped = true;
            grounded = false;
        }
    }
    if (!grounded) vy = std::max(vy - g * dt, -k_terminal_fall_speed);
    else vy = 0;

    // Horizontal: slide, and where a low obstacle stops the body, try stepping over it.
    Vec3 hd = vh * dt;
    bool landed = false, bumped = false;
    Vec3 flat = slide(feet, hd, true, nullptr, nullptr);
    if (grounded && hd.length_sq() > 1e-10f && horizontal(flat - feet).length() < hd.length() * 0.9f) {
        RaycastHit h;
        float rise = step_offset;
        if (sweep(feet, {0, step_offset, 0}, height_, h)) rise = std::max(0.0f, h.distance - k_skin);
        Vec3 raised = feet + Vec3{0, rise, 0};
        Vec3 across = slide(raised, hd, true, nullptr, nullptr);
        if (sweep(across, {0, -(rise + k_skin), 0}, height_, h)) {
            Vec3 down = across - Vec3{0, std::max(0.0f, h.distance - k_skin), 0};
            if (h.normal.y < std::cos(slope_limit * k_deg2rad) && !step_edge(h, down)) down = flat;
            if (horizontal(down - feet).length() > horizontal(flat - feet).length() + 1e-3f) flat = down;
        }
    }
    feet = flat;

    // Vertical.
    if (vy != 0) {
        feet = slide(feet, {0, vy * dt, 0}, false, &landed, &bumped);
        if (bumped && vy > 0) vy = 0;
        if (landed && vy < 0) vy = 0;
    }

    // Ground: stay on it walking down slopes and steps, find it when falling onto it.
    RaycastHit ground;
    float probe = was_grounded_ && !jumped ? step_offset : 2 * k_skin;
    if (vy <= 0 && ground_probe(feet, probe + k_skin, ground)) {
        feet.y -= std::max(0.0f, ground.distance - k_skin);
        grounded = true;
        vy = 0;
    } else {
        grounded = landed && vy <= 0;
    }
    was_grounded_ = grounded;

    Vec3 moved = horizontal(feet - start) / dt;
    // The velocity follows what really happened, so running into a wall does not store speed.
    if (moved.length() < vh.length()) vh = moved;
    velocity_ = {vh.x, vy, vh.z};
    transform().set_position(feet);
}

void FpsPlayer::place_camera(const PlayerInput* in, float dt) {
    GameObject* cam = camera.get();
    if (!cam) return;
    float want_lean = 0;
    if (in) want_lean = (in->leanRightHold ? 1.0f : 0.0f) - (in->leanLeftHold ? 1.0f : 0.0f);
    if (want_lean != 0) {
        // Never lean the eye into a wall.
        RaycastHit hit;
        Vec3 side = horizontal(transform().right()).normalized() * want_lean;
        Vec3 eye = transform().position() + Vec3{0, camera_height_, 0};
        if (Physics::raycast(eye, side, lean_distance + 0.15f, hit, k_mask_player_shot))
            want_lean *= clampf((hit.distance - 0.15f) / lean_distance, 0, 1);
    }
    lean_ = move_towards(lean_, want_lean, k_lean_speed * dt);

    float bob = 0;
    float speed = horizontal(velocity_).length();
    if (grounded && speed > 0.3f && !aiming()) {
        bob_phase_ += speed * dt * k_bob_cycles_per_metre;
        bob_phase_ -= std::floor(bob_phase_);
        bob = std::sin(bob_phase_ * 2 * k_pi) * k_bob_amplitude * std::min(1.0f, speed / std::max(walk_speed, 0.1f));
    }
    if (dead) camera_height_ = std::max(0.3f, camera_height_ - 1.2f * dt);  // the view sinks to the ground

    Transform& t = cam->transform();
    t.set_local_position({lean_ * lean_distance, camera_height_ + bob, 0});
    t.set_local_rotation(Quat::euler({-(pitch_ + recoil_pitch_), recoil_yaw_, -lean_ * lean_angle}));

    if (auto* c = cam->get_component<Camera>()) {
        float want = zoom_fov_ > 0 && aiming() ? zoom_fov_ : base_fov_;
        c->field_of_view = dt > 0 ? exp_approach(c->field_of_view, want, k_fov_speed, dt) : c->field_of_view;
    }
}

}  // namespace rb
