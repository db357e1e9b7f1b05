#include "game/player/InputControl.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/level/UI_Custom.h"
#include "game/settings/PlayerPref.h"
#include "kits/shooter/Weapon.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game {

namespace {

using rb::TouchInput;

bool held(const char* name) { return TouchInput::get_button(name); }
bool pressed(const char* name) { return TouchInput::get_button_down(name); }

// -1, 0 or +1 from two opposite buttons; both held cancel out.
float button_axis(bool negative, bool positive) {
    if (negative == positive) return 0;
    return positive ? 1.0f : -1.0f;
}

constexpr float k_trigger_threshold = 0.1f;

// Supply-box tags and their panels, in the order the contact handler compares them.
constexpr const char* k_box_tags[8] = {"boxpenal1", "boxpenal2", "boxpenal3", "boxpenal4",
                                       "boxpenal5", "boxpenal6", "boxpenal7", "boxpenal8"};
constexpr rb::ObjectRef InputControl::*k_panels[8] = {
    &InputControl::itempenal1, &InputControl::itempenal2, &InputControl::itempenal3, &InputControl::itempenal4,
    &InputControl::itempenal5, &InputControl::itempenal6, &InputControl::itempenal7, &InputControl::itempenal8};

void message(void (UI_Custom::*show)()) { (UI_Custom::_instance.checked().*show)(); }

}  // namespace

void InputControl::start() { PlayerComponent = rb::CompRef<rb::FpsPlayer>(get_component<rb::FpsPlayer>()); }

// ---------------------------------------------------------------------------------------
// Per frame

void InputControl::update() {
    // First, so that a content error further down cannot leave the cursor captured.
    set_cursor_captured(playing());

    rb::Scene& s = scene();
    autoofffor = s.find("Sniper") || s.find("Knife") || s.find("M1911");
    PlayerPref::Range_AutoFire = range;

    const rb::FpsPlayer* player = PlayerComponent.get();
    if (!player || player->restarting)
        fireHold = false;  // everything else keeps last frame's value
    else
        poll();

    assisted_fire();  // an empty mainCamera stops the frame's update here, in the log
    switch_requests();
}

bool InputControl::playing() const {
    const rb::FpsPlayer* player = PlayerComponent.get();
    if (!player || player->dead || player->restarting) return false;
    if (rb::Time::time_scale() <= 0 || MainMenusStatics::GameIsPaused) return false;
    const UI_Custom* hud = UI_Custom::_instance.get();
    const rb::GameObject* layer = hud ? hud->GP_Buttons.get() : nullptr;
    if (!layer || !layer->active_in_hierarchy()) return false;
    // A supply box's panel is clicked with the pointer while the play layer stays up.
    for (auto panel : k_panels)
        if (const rb::GameObject* o = (this->*panel).get(); o && o->active_in_hierarchy()) return false;
    return true;
}

void InputControl::set_cursor_captured(bool captured) {
    TouchInput::set_cursor_locked(captured);
    TouchInput::set_cursor_visible(!captured);
}

// Whatever comes after the level (the menu, a loading screen) starts with a free cursor.
void InputControl::on_disable() {
    rb::PlayerInput::on_disable();
    set_cursor_captured(false);
}

void InputControl::on_destroy() { set_cursor_captured(false); }

void InputControl::poll() {
    leftHold = held("Left");
    rightHold = held("Right");
    forwardHold = held("Forward");
    backHold = held("Back");
    moveXButton = button_axis(leftHold, rightHold);
    moveYButton = button_axis(backHold, forwardHold);
    moveInput = dead_zone({TouchInput::get_axis("Joystick Move X"), TouchInput::get_axis("Joystick Move Y")});
    lookInput = dead_zone({TouchInput::get_axis("Joystick Look X"), TouchInput::get_axis("Joystick Look Y")});
    moveX = moveXButton + moveInput.x;
    moveY = moveYButton + moveInput.y;
    lookX = TouchInput::get_axis_raw("Mouse X") + AccelerateInput(lookInput.x);
    lookY = TouchInput::get_axis_raw("Mouse Y") + AccelerateInput(lookInput.y);
    fireHold = TouchInput::get_axis_raw("Xbox R Trigger") > k_trigger_threshold || held("Fire");
    zoomHold = TouchInput::get_axis_raw("Xbox L Trigger") > k_trigger_threshold || held("Zoom");
    dpad_horizontal();
    dpad_vertical();
    mouseWheel = TouchInput::get_axis("Mouse Scroll Wheel");

    poll_named_buttons();
    selectWeap1Press = pressed("Select Weapon 1");
    selectWeap2Press = pressed("Select Weapon 2");
    selectWeap3Press = pressed("Select Weapon 3");
    selectWeap4Press = pressed("Select Weapon 4");
    selectWeap5Press = pressed("Select Weapon 5");
    selectWeap6Press = pressed("Select Weapon 6");
    selectWeap7Press = pressed("Select Weapon 7");
    selectWeap8Press = pressed("Select Weapon 8");
    selectWeap9Press = pressed("Select Weapon 9");
    selectWeap0Press = pressed("Select Weapon 0");
}

rb::Vec2 InputControl::dead_zone(rb::Vec2 v) const {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len < deadzone) return {};
    // A stick at rest with no dead zone, or a dead zone of the whole throw, has no direction
    // to scale: it reads as centred rather than as NaN.
    if (len <= 0 || deadzone >= 1) return {};
    const float k = (len - deadzone) / (1 - deadzone) / len;
    return {v.x * k, v.y * k};
}

float InputControl::AccelerateInput(float input) const {
    return input * 0.25f * (std::fabs(input) * 4) * rb::Time::smooth_delta_time() * 60;
}

// A press is true in the first frame of a held direction only; the latch re-arms when the
// axis returns to the centre. Fields a case does not name keep their values.
void InputControl::dpad_horizontal() {
    const float a = TouchInput::get_axis("Xbox Dpad X");
    if (a > 0) {
        xboxDpadLeftHold = false;
        xboxDpadRightHold = true;
        xbdpLstate = false;
        xboxDpadRightPress = !xbdpRstate;
        xbdpRstate = true;
    } else if (a < 0) {
        xboxDpadRightHold = false;
        xboxDpadLeftHold = true;
        xbdpRstate = false;
        xboxDpadLeftPress = !xbdpLstate;
        xbdpLstate = true;
    } else {
        xboxDpadRightHold = xboxDpadLeftHold = false;
        xboxDpadRightPress = xboxDpadLeftPress = false;
        xbdpRstate = xbdpLstate = false;
    }
}

void InputControl::dpad_vertical() {
    const float a = TouchInput::get_axis("Xbox Dpad Y");
    if (a > 0) {
        xboxDpadDownHold = false;
        xboxDpadUpHold = true;
        xbdpDstate = false;
        xboxDpadUpPress = !xbdpUstate;
        xbdpUstate = true;
    } else if (a < 0) {
        xboxDpadUpHold = false;
        xboxDpadDownHold = true;
        xbdpUstate = false;
        xboxDpadDownPress = !xbdpDstate;
        xbdpDstate = true;
    } else {
        xboxDpadUpHold = xboxDpadDownHold = false;
        xboxDpadUpPress = xboxDpadDownPress = false;
        xbdpUstate = xbdpDstate = false;
    }
}

// Runs whether or not input is frozen: the crosshair on an enemy fires even while restarting.
void InputControl::assisted_fire() {
    const rb::Transform& eye = mainCamera.checked().transform();
    rb::RaycastHit hit;
    if (!rb::Physics::raycast(eye.position(), eye.forward(), static_cast<float>(PlayerPref::Range_AutoFire), hit))
        return;
    if (hit.object && hit.object->compare_tag("Flesh") && !autoofffor && PlayerPref::AutoFire) {
        fireHold = true;
        firePress = true;
    }
}

void InputControl::switch_requests() {
    struct Request {
        bool InputControl::*flag;
        bool rb::PlayerInput::*press;
    };
    static constexpr Request k_requests[] = {
        {&InputControl::forgunchange2, &rb::PlayerInput::selectWeap2Press},
        {&InputControl::forgunchange3, &rb::PlayerInput::selectWeap3Press},
        {&InputControl::forgunchange4, &rb::PlayerInput::selectWeap4Press},
        {&InputControl::forgunchange5, &rb::PlayerInput::selectWeap5Press},
        {&InputControl::forgunchange6, &rb::PlayerInput::selectWeap6Press},
    };
    for (const Request& r : k_requests) {
        if (!(this->*r.flag)) continue;
        this->*r.press = true;
        this->*r.flag = false;
    }
}

// ---------------------------------------------------------------------------------------
// Contacts

void InputControl::on_trigger_enter(rb::GameObject& other) {
    for (int k = 0; k < 8; ++k) {
        if (!other.compare_tag(k_box_tags[k])) continue;
        open_panel(k);
        scene().destroy(other);  // at the end of the frame: a box opens its panel once
        return;
    }
    if (other.compare_tag("PickupSniper")) {
        weapon_of(pickup_sniper).owned = true;
        rb::Sound::play("new_itempickup");
        rb::Sound::play("action");
        forgunchange5 = true;
        scene().destroy(other);
        return;
    }
    if (other.compare_tag("fullm4")) {
        weapon_of(pickup_m4).carried += 999;
        rb::Sound::play("action");
        scene().destroy(other);
    }
}

void InputControl::open_panel(int k) {
    (this->*k_panels[k])->set_active(true);
    for (int j = 0; j < 8; ++j)
        if (j != k) (this->*k_panels[j])->set_active(false);
}

rb::Weapon& InputControl::weapon_of(const rb::ObjectRef& gun) const {
    return gun.checked().require_component<rb::Weapon>();
}

// The panel holding the pressed button is the active one, so the look-up by name finds the
// button of that panel; its first child is the part that goes when the item is taken.
void InputControl::hide_button(const char* name) const { scene().require(name).child(0).set_active(false); }

// ---------------------------------------------------------------------------------------
// Items: guns switch to their slot at the next update; attachments only show their message.

void InputControl::M4Rifle() {
    hide_button("M4Riflebtn");
    message(&UI_Custom::pickupM4Rifletext);
    forgunchange2 = true;
    weapon_of(pickup_m4).owned = true;
}

void InputControl::AK47item() {
    hide_button("AK47btn");
    message(&UI_Custom::pickupAK47text);
    forgunchange3 = true;
    weapon_of(pickup_AK47).owned = true;
}

void InputControl::MP5item() {
    hide_button("MP5btn");
    message(&UI_Custom::pickupMP5text);
    forgunchange4 = true;
    weapon_of(pickup_MP5).owned = true;
}

void InputControl::Shotgunitem() {
    hide_button("Shotgunbtn");
    message(&UI_Custom::pickupShotguntext);
    forgunchange6 = true;
    weapon_of(pickup_Shotgun).owned = true;
}

void InputControl::ExtendedMag() {
    rb::Sound::play("click1");
    message(&UI_Custom::pickupExtendedMagtext);
    hide_button("ExtendedMagbtn");
}

void InputControl::WeaponStock() {
    rb::Sound::play("click1");
    message(&UI_Custom::pickupStocktext);
    hide_button("WeaponStockbtn");
}

void InputControl::Foregrip() {
    rb::Sound::play("click1");
    message(&UI_Custom::pickupForegriptext);
    hide_button("Foregripbtn");
}

void InputControl::M4Ammo() {
    weapon_of(pickup_m4).carried += 25;
    rb::Sound::play("new_itempickup");
    message(&UI_Custom::pickupM4Ammotext);
    hide_button("M4Ammobtn");
}

void InputControl::AK47Ammo() {
    weapon_of(pickup_AK47).carried += 25;
    rb::Sound::play("new_itempickup");
    message(&UI_Custom::pickupAK47Ammotext);
    hide_button("AK47Ammobtn");
}

void InputControl::MP5Ammo() {
    weapon_of(pickup_MP5).carried += 25;
    rb::Sound::play("new_itempickup");
    message(&UI_Custom::pickupMP5AmmoAmmotext);
    hide_button("MP5Ammobtn");
}

void InputControl::ShotgunAmmo() {
    weapon_of(pickup_Shotgun).carried += 10;
    rb::Sound::play("new_itempickup");
    message(&UI_Custom::pickupShotgunAmmotext);
    hide_button("ShotgunAmmobtn");
}

void InputControl::HealthPack() {
    PlayerComponent.checked().heal(50.0f, false);
    rb::Sound::play("pickupammo");
    message(&UI_Custom::pickupHealthtext);
    hide_button("HealthPackbtn");
}

void InputControl::Grenadeadd() {
    weapon_of(Grenades).carried += 1;
    rb::Sound::play("pickupammo");
    message(&UI_Custom::pickupGrenadetext);
    hide_button("HandGrenadebtn");
}

// ---------------------------------------------------------------------------------------

void InputControl::describe(rb::ClassBuilder<InputControl>& c) {
    // PlayerComponent is found before the first frame, not set by the scene.
    c.field("pickup_m4", &InputControl::pickup_m4)
        .field("pickup_AK47", &InputControl::pickup_AK47)
        .field("pickup_MP5", &InputControl::pickup_MP5)
        .field("pickup_sniper", &InputControl::pickup_sniper)
        .field("pickup_Shotgun", &InputControl::pickup_Shotgun)
        .field("Grenades", &InputControl::Grenades)
        .field("itempenal1", &InputControl::itempenal1)
        .field("itempenal2", &InputControl::itempenal2)
        .field("itempenal3", &InputControl::itempenal3)
        .field("itempenal4", &InputControl::itempenal4)
        .field("itempenal5", &InputControl::itempenal5)
        .field("itempenal6", &InputControl::itempenal6)
        .field("itempenal7", &InputControl::itempenal7)
        .field("itempenal8", &InputControl::itempenal8);
    rb::PlayerInput::describe_fields(c);
    c.field("leftHold", &InputControl::leftHold)
        .field("rightHold", &InputControl::rightHold)
        .field("forwardHold", &InputControl::forwardHold)
        .field("backHold", &InputControl::backHold)
        .field("moveXButton", &InputControl::moveXButton)
        .field("moveYButton", &InputControl::moveYButton)
        .field("deadzone", &InputControl::deadzone)
        .field("xbdpLstate", &InputControl::xbdpLstate)
        .field("xbdpRstate", &InputControl::xbdpRstate)
        .field("xbdpUstate", &InputControl::xbdpUstate)
        .field("xbdpDstate", &InputControl::xbdpDstate)
        .field("mainCamera", &InputControl::mainCamera)
        .field("range", &InputControl::range)
        .field("autoofffor", &InputControl::autoofffor)
        .field("forgunchange2", &InputControl::forgunchange2)
        .field("forgunchange3", &InputControl::forgunchange3)
        .field("forgunchange4", &InputControl::forgunchange4)
        .field("forgunchange5", &InputControl::forgunchange5)
        .field("forgunchange6", &InputControl::forgunchange6);
    c.op("M4Rifle", &InputControl::M4Rifle)
        .op("AK47item", &InputControl::AK47item)
        .op("MP5item", &InputControl::MP5item)
        .op("Shotgunitem", &InputControl::Shotgunitem)
        .op("ExtendedMag", &InputControl::ExtendedMag)
        .op("WeaponStock", &InputControl::WeaponStock)
        .op("Foregrip", &InputControl::Foregrip)
        .op("M4Ammo", &InputControl::M4Ammo)
        .op("AK47Ammo", &InputControl::AK47Ammo)
        .op("MP5Ammo", &InputControl::MP5Ammo)
        .op("ShotgunAmmo", &InputControl::ShotgunAmmo)
        .op("HealthPack", &InputControl::HealthPack)
        .op("Grenadeadd", &InputControl::Grenadeadd);
}

}  // namespace game
