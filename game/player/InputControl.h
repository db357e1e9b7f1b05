// The player's controls and pickups, on the player object next to the shooter kit's player.
//
// Every frame the touch-input kit's named controls become the kit's input fields (this class
// is the kit's PlayerInput, so the player, weapons and inventory read it directly), with a
// radial dead zone on both sticks, a quadratic look curve, d-pad presses detected from the
// d-pad axes, assisted fire while the camera's centre ray rests on a "Flesh" hit zone, and
// the one-shot gun switch that a gun pickup asks for.
//
// Its jobs, one file each: InputMapping.cpp (controls), AssistedFire.cpp, CursorCapture.cpp,
// SupplyPickups.cpp (boxes, pickups and the item operations).
//
// Contacts with supply boxes ("boxpenal1" ... "boxpenal8") open that box's item panel; the
// loose pickups "PickupSniper" and "fullm4" act at once. The thirteen item operations are
// bound to the panels' buttons; each hides its button by name ("M4Riflebtn" ...: the first
// child of the active object of that name) and shows its message through UI_Custom.
//
// Scene-set: pickup_m4, pickup_AK47, pickup_MP5, pickup_sniper, pickup_Shotgun (the gun
// objects of inventory slots 2 to 6), Grenades, itempenal1..itempenal8, mainCamera, range
// (assisted-fire ray length in world units; 0 until the scene sets it), deadzone [0.25].
// PlayerComponent is the FpsPlayer on the same object, found before the first frame; while
// it is missing or restarting, the controls stay as they were (fire let go).
//
// The cursor: locked and hidden for mouse look (and the on-screen controls) while the player
// plays, free everywhere else; see playing().
//
// moveInput and lookInput (the sticks after the dead zone) are plain members: the scene file
// format has no two-component value, and moveX/moveY/lookX/lookY carry what the kit reads.
#pragma once

#include <string_view>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/scene/SceneComponents.h"
#include "game/data/ProcessFields.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/PlayerInput.h"

namespace rb {
class Weapon;
}

namespace game {

class InputControl : public rb::PlayerInput {
public:
    // Pickups
    rb::CompRef<rb::FpsPlayer> PlayerComponent;
    rb::ObjectRef pickup_m4;
    rb::ObjectRef pickup_AK47;
    rb::ObjectRef pickup_MP5;
    rb::ObjectRef pickup_sniper;
    rb::ObjectRef pickup_Shotgun;
    rb::ObjectRef Grenades;
    // "penal" (panel), like the "boxpenal" tags, is the scenes' spelling.
    rb::ObjectRef itempenal1, itempenal2, itempenal3, itempenal4, itempenal5, itempenal6, itempenal7,
        itempenal8;

    // Input fields beyond the kit's own set (PlayerInput)
    bool leftHold = false;
    bool rightHold = false;
    bool forwardHold = false;
    bool backHold = false;
    float moveXButton = 0;
    float moveYButton = 0;
    float deadzone = 0.25f;
    rb::Vec2 moveInput;
    rb::Vec2 lookInput;
    bool xbdpLstate = false;
    bool xbdpRstate = false;
    bool xbdpUstate = false;
    bool xbdpDstate = false;
    rb::CompRef<rb::Camera> mainCamera;
    int32_t range = 0;
    bool autoofffor = false;

    // One-shot switch requests to inventory slots 2..6, turned into select presses by the
    // next update.
    bool forgunchange2 = false;
    bool forgunchange3 = false;
    bool forgunchange4 = false;
    bool forgunchange5 = false;
    bool forgunchange6 = false;

    void start() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;
    void on_trigger_enter(rb::GameObject& other) override;

    // The player is playing: alive and not restarting, the game running (time scale above 0,
    // not paused) with the HUD's play layer up and no item panel open. Pause, the result
    // screens, dialogs and menus all hide the play layer.
    bool playing() const;

    // The look response: input × |input| normalised to a 60-frames-per-second frame.
    float AccelerateInput(float input) const;
    // The radial dead zone of `deadzone` on a raw stick vector.
    rb::Vec2 dead_zone(rb::Vec2 v) const;

    // Item operations, bound to the panels' buttons.
    void M4Rifle();
    void AK47item();
    void MP5item();
    void Shotgunitem();
    void ExtendedMag();
    void WeaponStock();
    void Foregrip();
    void M4Ammo();
    void AK47Ammo();
    void MP5Ammo();
    void ShotgunAmmo();
    void HealthPack();
    void Grenadeadd();

    static void describe(rb::ClassBuilder<InputControl>& c);

    static constexpr int k_panel_count = 8;  // itempenal1 ... itempenal8
    // Whether a contact with an object so tagged is the player's own (a box or a pickup).
    static bool answers_tag(std::string_view tag);
    // Used by the item operations: the weapon on a gun object; hides the first child of the
    // active object so named (the button of the open panel).
    rb::Weapon& weapon_of(const rb::ObjectRef& gun) const;
    void hide_button(const char* name) const;

private:
    static void set_cursor_captured(bool captured);
    void poll();
    void dpad_horizontal();
    void dpad_vertical();
    void assisted_fire();
    void switch_requests();
    void open_panel(int k);
    const rb::ObjectRef& panel(int k) const;  // itempenal<k + 1>
    void find_no_assist_models();
    bool no_assist_model_in_hand() const;

    std::vector<rb::ObjectRef> no_assist_models_;  // "Sniper", "Knife", "M1911", found on start
};

}  // namespace game
