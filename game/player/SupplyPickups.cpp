// Supply boxes and pickups: a box's contact opens its item panel, the loose pickups act at
// once, and the thirteen item operations (bound to the panels' buttons) give what they name.
#include "engine/core/Scene.h"
#include "game/level/UI_Custom.h"
#include "game/player/InputControl.h"
#include "kits/shooter/Weapon.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

// Supply-box tags and their panels, in the order the contact handler compares them.
constexpr const char* k_box_tags[InputControl::k_panel_count] = {
    "boxpenal1", "boxpenal2", "boxpenal3", "boxpenal4", "boxpenal5", "boxpenal6", "boxpenal7", "boxpenal8"};
constexpr rb::ObjectRef InputControl::*k_panels[InputControl::k_panel_count] = {
    &InputControl::itempenal1, &InputControl::itempenal2, &InputControl::itempenal3, &InputControl::itempenal4,
    &InputControl::itempenal5, &InputControl::itempenal6, &InputControl::itempenal7, &InputControl::itempenal8};

void message(void (UI_Custom::*show)()) { (UI_Custom::_instance.checked().*show)(); }

// A gun from a panel: its button goes, its message shows, it is owned and taken in hand at
// the next update.
struct GunItem {
    const char* button;
    void (UI_Custom::*message)();
    bool InputControl::*switch_request;
    rb::ObjectRef InputControl::*gun;
};

// Ammunition for a gun: `rounds` more carried, then the sound, the message and the button.
struct AmmoItem {
    rb::ObjectRef InputControl::*gun;
    int32_t rounds;
    const char* sound;
    void (UI_Custom::*message)();
    const char* button;
};

// An attachment only shows its message.
struct AttachmentItem {
    void (UI_Custom::*message)();
    const char* button;
};

}  // namespace

bool InputControl::answers_tag(std::string_view tag) {
    for (const char* t : k_box_tags)
        if (tag == t) return true;
    return tag == "PickupSniper" || tag == "fullm4";
}

const rb::ObjectRef& InputControl::panel(int k) const { return this->*k_panels[k]; }

void InputControl::on_trigger_enter(rb::GameObject& other) {
    for (int k = 0; k < k_panel_count; ++k) {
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
    for (int j = 0; j < k_panel_count; ++j)
        if (j != k) (this->*k_panels[j])->set_active(false);
}

rb::Weapon& InputControl::weapon_of(const rb::ObjectRef& gun) const {
    return gun.checked().require_component<rb::Weapon>();
}

// The panel holding the pressed button is the active one, so the look-up by name finds the
// button of that panel; its first child is the part that goes when the item is taken.
void InputControl::hide_button(const char* name) const { scene().require(name).child(0).set_active(false); }

namespace {

void take_gun(InputControl& in, const GunItem& item) {
    in.hide_button(item.button);
    message(item.message);
    in.*item.switch_request = true;
    in.weapon_of(in.*item.gun).owned = true;
}

void take_ammo(InputControl& in, const AmmoItem& item) {
    in.weapon_of(in.*item.gun).carried += item.rounds;
    rb::Sound::play(item.sound);
    message(item.message);
    in.hide_button(item.button);
}

void take_attachment(const InputControl& in, const AttachmentItem& item) {
    rb::Sound::play("click1");
    message(item.message);
    in.hide_button(item.button);
}

}  // namespace

// Guns switch to their slot at the next update; attachments only show their message.
void InputControl::M4Rifle() {
    take_gun(*this, {"M4Riflebtn", &UI_Custom::pickupM4Rifletext, &InputControl::forgunchange2, &InputControl::pickup_m4});
}
void InputControl::AK47item() {
    take_gun(*this, {"AK47btn", &UI_Custom::pickupAK47text, &InputControl::forgunchange3, &InputControl::pickup_AK47});
}
void InputControl::MP5item() {
    take_gun(*this, {"MP5btn", &UI_Custom::pickupMP5text, &InputControl::forgunchange4, &InputControl::pickup_MP5});
}
void InputControl::Shotgunitem() {
    take_gun(*this, {"Shotgunbtn", &UI_Custom::pickupShotguntext, &InputControl::forgunchange6,
                     &InputControl::pickup_Shotgun});
}

void InputControl::ExtendedMag() { take_attachment(*this, {&UI_Custom::pickupExtendedMagtext, "ExtendedMagbtn"}); }
void InputControl::WeaponStock() { take_attachment(*this, {&UI_Custom::pickupStocktext, "WeaponStockbtn"}); }
void InputControl::Foregrip() { take_attachment(*this, {&UI_Custom::pickupForegriptext, "Foregripbtn"}); }

void InputControl::M4Ammo() {
    take_ammo(*this, {&InputControl::pickup_m4, 25, "new_itempickup", &UI_Custom::pickupM4Ammotext, "M4Ammobtn"});
}
void InputControl::AK47Ammo() {
    take_ammo(*this, {&InputControl::pickup_AK47, 25, "new_itempickup", &UI_Custom::pickupAK47Ammotext, "AK47Ammobtn"});
}
void InputControl::MP5Ammo() {
    take_ammo(*this, {&InputControl::pickup_MP5, 25, "new_itempickup", &UI_Custom::pickupMP5AmmoAmmotext, "MP5Ammobtn"});
}
void InputControl::ShotgunAmmo() {
    take_ammo(*this,
              {&InputControl::pickup_Shotgun, 10, "new_itempickup", &UI_Custom::pickupShotgunAmmotext, "ShotgunAmmobtn"});
}
void InputControl::Grenadeadd() {
    take_ammo(*this, {&InputControl::Grenades, 1, "pickupammo", &UI_Custom::pickupGrenadetext, "HandGrenadebtn"});
}

void InputControl::HealthPack() {
    PlayerComponent.checked().heal(50.0f, false);
    rb::Sound::play("pickupammo");
    message(&UI_Custom::pickupHealthtext);
    hide_button("HealthPackbtn");
}

}  // namespace game
