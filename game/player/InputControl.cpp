// The player's component: its life and its scene fields. Its jobs live in their own files:
// InputMapping.cpp (controls), AssistedFire.cpp, CursorCapture.cpp, SupplyPickups.cpp.
#include "game/player/InputControl.h"

#include "game/settings/PlayerPref.h"

namespace game {

// Fills what update() leans on: the player component beside this one, and the list of models that
// no_assist_model_in_hand() checks against.
void InputControl::start() {
    PlayerComponent = rb::CompRef<rb::FpsPlayer>(get_component<rb::FpsPlayer>());
    find_no_assist_models();
}

// Each frame runs in a fixed order: cursor, assist state, controls, assisted fire, then gun
// switches. The later steps work on top of the input fields that poll() has just written.
void InputControl::update() {
    // First, so that a content error further down cannot leave the cursor captured.
    set_cursor_captured(playing());

    autoofffor = no_assist_model_in_hand();
    // Copied every frame into a static, so a changed range is seen there from the next update on.
    PlayerPref::Range_AutoFire = range;

    const rb::FpsPlayer* player = PlayerComponent.get();
    // Only a missing or restarting player skips poll(). A dead one that is not yet restarting is
    // still polled, although playing() has already released the cursor.
    if (!player || player->restarting)
        fireHold = false;  // everything else keeps last frame's value
    else
        poll();

    assisted_fire();  // an empty mainCamera stops the frame's update here, in the log
    // Must come after poll(), which rewrites the select presses from the real buttons and would
    // wipe a request. After a sniper pickup, for example, forgunchange5 turns selectWeap5Press
    // true here and is cleared, so the next poll() returns the press to the button's own state.
    switch_requests();
}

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
    // The runtime_field entries are values this class writes itself while running; deadzone,
    // mainCamera and range use field because the scene sets them.
    c.runtime_field("leftHold", &InputControl::leftHold)
        .runtime_field("rightHold", &InputControl::rightHold)
        .runtime_field("forwardHold", &InputControl::forwardHold)
        .runtime_field("backHold", &InputControl::backHold)
        .runtime_field("moveXButton", &InputControl::moveXButton)
        .runtime_field("moveYButton", &InputControl::moveYButton)
        .field("deadzone", &InputControl::deadzone)
        .runtime_field("xbdpLstate", &InputControl::xbdpLstate)
        .runtime_field("xbdpRstate", &InputControl::xbdpRstate)
        .runtime_field("xbdpUstate", &InputControl::xbdpUstate)
        .runtime_field("xbdpDstate", &InputControl::xbdpDstate)
        .field("mainCamera", &InputControl::mainCamera)
        .field("range", &InputControl::range)
        .runtime_field("autoofffor", &InputControl::autoofffor)
        .field("forgunchange2", &InputControl::forgunchange2)
        .field("forgunchange3", &InputControl::forgunchange3)
        .field("forgunchange4", &InputControl::forgunchange4)
        .field("forgunchange5", &InputControl::forgunchange5)
        .field("forgunchange6", &InputControl::forgunchange6);
    // The operations take no arguments, so the gun, amount and button name are fixed inside each
    // method: M4Ammo, for instance, gives 25 rounds on every call.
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
