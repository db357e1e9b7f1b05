/*
 * Turns the state of the player and the gun in hand into an offset and a tilt of the object the
 * weapons hang on. Each frame update() compares the weapon, its shot count and the view's rotation
 * with what it kept from the frame before, and hands the differences to animate(), which eases the
 * motions and sets the pose afresh from the resting place. After a gun's shot place_flash() runs
 * last, since it needs the pose just set to find the muzzle in the world.
 */
#include "kits/shooter/ViewModel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/scene/Models.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace rb {

namespace {

// The share of the gap closed depends on time, not on the number of frames: at rate 14 a step of
// 1/60 s leaves exp(-0.233), about 79% of it, and two half steps leave the same.
float approach(float current, float target, float rate, float dt) {
    return target + (current - target) * std::exp(-rate * dt);
}

// The result lies from -180 up to but not including 180, so 350 gives fmod(530, 360) = 170, then
// -10. fmod keeps the sign of a negative input, hence the added 360.
float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}

// The drawn model of a weapon: its first child showing a model.
const GameObject* model_of(const Weapon& w) {
    for (const GameObject* c : w.game_object().children())
        if (c->mesh && c->mesh->shape == MeshShape::model && c->mesh->model) return c;
    return nullptr;
}

constexpr Color k_flash_color{4.0f, 3.2f, 1.6f, 1};
constexpr Color k_tracer_color{3.0f, 2.6f, 1.4f, 1};

}  // namespace

void ViewModel::describe(ClassBuilder<ViewModel>& c) {
    c.field("flash_model", &ViewModel::flash_model);
    c.field("flash_time", &ViewModel::flash_time);
    c.field("tracer_speed", &ViewModel::tracer_speed);
    c.field("bob_phase", &ViewModel::bob_phase);
    c.field("aim", &ViewModel::aim);
}

FpsPlayer* ViewModel::player() const {
    for (GameObject* o = game_object().parent(); o; o = o->parent())
        if (auto* p = o->get_component<FpsPlayer>()) return p;
    return nullptr;
}

void ViewModel::start() {
    rest_ = transform().local_position();
    Scene& scene = game_object().scene();
    if (auto m = find_model(flash_model)) {
        flash_ = &scene.create_object("MuzzleFlash", &game_object());
        flash_->mesh = MeshData{MeshShape::model, k_flash_color, {}, false, m};
    }
    // Created without a parent, unlike the flash, so a streak in flight does not swing with the
    // view.
    tracer_ = &scene.create_object("Tracer");
    tracer_->mesh = MeshData{MeshShape::box, k_tracer_color, {}, false};
    tracer_->transform().set_local_scale({0.012f, 0.012f, 2.5f});
}

void ViewModel::update() {
    FpsPlayer* p = player();
    if (!p) return;
    float dt = Time::delta_time();
    WeaponInventory* inv = p->inventory();
    Weapon* w = inv ? inv->current_weapon() : nullptr;
    bool fired = false;
    // A change of weapon only takes over the new one's hip place and count; comparing the counts
    // of two weapons would show a shot that nobody fired.
    if (w != last_weapon_) {
        last_weapon_ = w;
        if (w) hip_ = w->transform().local_position();
    } else if (w && w->shots_fired != last_shots_) {
        fired = true;
    }
    last_shots_ = w ? w->shots_fired : 0;
    Quat view = game_object().parent() ? game_object().parent()->transform().rotation() : Quat{};
    float yaw = 0, pitch = 0;
    if (have_view_) {
        Vec3 turn = (last_view_.inverse() * view).euler_angles();
        pitch = wrap180(turn.x);
        yaw = wrap180(turn.y);
    }
    last_view_ = view;
    have_view_ = true;
    Vec3 v = p->velocity();
    float ground = p->grounded ? std::sqrt(v.x * v.x + v.z * v.z) : 0;
    bool gun = w && w->kind == WeaponKind::gun;
    // This ages the previous tracer, so it comes before place_flash(), whose new streak then keeps
    // its full time.
    animate(dt, ground, p->aiming() && gun, w && w->reloading, fired && gun, yaw, pitch);
    if (fired && gun) place_flash(*w);
}

void ViewModel::animate(float dt, float ground_speed, bool aiming, bool reloading, bool fired, float yaw_turn,
                        float pitch_turn) {
    aim = approach(aim, aiming ? 1.0f : 0.0f, 14, dt);
    float damp = 1 - 0.85f * aim;
    // Sway: the gun trails the turn of the view, a few centimetres at most.
    sway_x_ = std::clamp(approach(sway_x_, 0, 9, dt) - yaw_turn * 0.0015f, -0.04f, 0.04f);
    sway_y_ = std::clamp(approach(sway_y_, 0, 9, dt) + pitch_turn * 0.0015f, -0.04f, 0.04f);
    // Bob: one rock a step (a stride of about 1.6 m), bigger when running.
    float move = std::clamp(ground_speed / 4.2f, 0.0f, 1.6f);
    // The phase makes a full turn per 1.6 m, about 2.6 a second at 4.2 m/s. The sideways sine
    // swings once in that turn and the dip by |cos| twice.
    bob_phase = std::fmod(bob_phase + dt * ground_speed * 2 * k_pi / 1.6f, 2 * k_pi);
    breath_ = std::fmod(breath_ + dt * 1.3f, 2 * k_pi);
    // Set to 1 and not added to, so rapid fire cannot pile up more than one shot's kick.
    if (fired) kick_ = 1;
    kick_ = approach(kick_, 0, 16, dt);
    reload_ = approach(reload_, reloading ? 1.0f : 0.0f, 7, dt);

    Vec3 off{(0.014f * std::sin(bob_phase) * move + sway_x_) * damp,
             (-0.012f * std::fabs(std::cos(bob_phase)) * move + 0.003f * std::sin(breath_) - sway_y_) * damp - 0.1f * reload_,
             -0.045f * kick_ * (1 - 0.5f * aim)};
    // At the sights the gun in hand comes to the middle of the view, its top at eye level.
    off = off + Vec3{-hip_.x, -0.075f - hip_.y, 0.3f - hip_.z} * aim;
    // Built from rest_ each time, so offsets do not add up over frames. At aim 1 hip_ cancels the
    // weapon's own place, which leaves it at (0, -0.075, 0.3) from rest_ before the other motions.
    transform().set_local_position(rest_ + off);
    transform().set_local_rotation(Quat::euler({-5 * kick_ * (1 - 0.6f * aim) + 28 * reload_ + sway_y_ * 40,
                                                -sway_x_ * 60, 22 * reload_ + 2 * std::sin(bob_phase) * move * damp}));
    if (flash_) {
        flash_left_ = fired ? flash_time : std::max(0.0f, flash_left_ - dt);
        flash_->mesh->visible = flash_left_ > 0;
        // The shot count picks one of five rolls, 0 to 148 degrees, so that successive flashes
        // look different.
        if (fired) flash_->transform().set_local_rotation(Quat::euler({0, 0, 37.0f * static_cast<float>(last_shots_ % 5)}));
    }
    if (tracer_) {
        tracer_left_ = std::max(0.0f, tracer_left_ - dt);
        if (tracer_left_ > 0) tracer_->transform().set_position(tracer_->transform().position() + tracer_dir_ * (tracer_speed * dt));
        tracer_->mesh->visible = tracer_left_ > 0;
    }
}

// The muzzle is worked out in this object's space: the front of the model's bounds, or a fixed
// guess half a metre ahead when the weapon shows no model.
void ViewModel::place_flash(const Weapon& w) {
    Vec3 muzzle = hip_ + Vec3{0, 0.05f, 0.5f};
    if (const GameObject* m = model_of(w)) {
        const ModelMesh& mm = *m->mesh->model;
        muzzle = hip_ + m->transform().local_position() + Vec3{0, 0.05f, mm.max.z};
    }
    if (flash_) flash_->transform().set_local_position(muzzle);
    if (!tracer_) return;
    // The streak leaves the muzzle along the view, as the shot does.
    Vec3 start = transform().transform_point(muzzle);
    tracer_dir_ = game_object().parent() ? game_object().parent()->transform().forward() : transform().forward();
    tracer_->transform().set_position(start + tracer_dir_ * 1.5f);
    tracer_->transform().set_rotation(Quat::look_rotation(tracer_dir_));
    // At the default 250 m/s this lets the streak fly about 30 m.
    tracer_left_ = 0.12f;
    tracer_->mesh->visible = true;
}

}  // namespace rb
