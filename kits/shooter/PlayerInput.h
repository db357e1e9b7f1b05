// The player's controls as plain fields, read every frame by the player body, the weapons
// and the inventory. Whoever owns the controls writes them once per frame before or after
// the kit reads them (either order gives one frame of input per frame): the game's input
// component derives from this class, and kit scenes without the game let it poll the
// touch-input kit itself (`read_touch_input`).
//
// "Hold" fields are true while a control is held, "Press" fields only in the frame it went
// down, `usePressUp` only in the frame "Use" was let go. The names are the ones the game's
// input mapping and its scenes use.
#pragma once

#include "engine/core/Reflect.h"

namespace rb {

class PlayerInput : public Component {
public:
    bool fireHold = false;
    bool firePress = false;
    bool reloadPress = false;
    bool fireModePress = false;
    bool jumpHold = false;
    bool jumpPress = false;
    bool crouchHold = false;
    bool proneHold = false;
    bool sprintHold = false;
    bool zoomHold = false;
    bool zoomPress = false;
    bool leanLeftHold = false;
    bool leanRightHold = false;
    bool useHold = false;
    bool usePress = false;
    bool usePressUp = false;
    bool toggleCameraHold = false;
    bool toggleCameraDown = false;
    bool grenadeHold = false;
    bool deadzonePress = false;
    bool meleePress = false;
    bool flashlightPress = false;
    bool holsterPress = false;
    bool dropPress = false;
    bool bulletTimePress = false;
    bool moveHold = false;
    bool movePress = false;
    bool throwHold = false;
    bool helpPress = false;
    bool menuPress = false;
    bool pausePress = false;
    bool selectNextPress = false;
    bool selectPrevPress = false;
    bool selectGrenPress = false;
    bool selectWeap1Press = false;
    bool selectWeap2Press = false;
    bool selectWeap3Press = false;
    bool selectWeap4Press = false;
    bool selectWeap5Press = false;
    bool selectWeap6Press = false;
    bool selectWeap7Press = false;
    bool selectWeap8Press = false;
    bool selectWeap9Press = false;
    bool selectWeap0Press = false;
    float mouseWheel = 0;
    float moveX = 0;  // strafe, right positive; magnitude may reach 2 (buttons plus stick)
    float moveY = 0;  // forward positive
    float lookX = 0;  // turn right, per frame at 60 frames per second
    float lookY = 0;  // look up
    bool xboxDpadLeftHold = false;
    bool xboxDpadRightHold = false;
    bool xboxDpadUpHold = false;
    bool xboxDpadDownHold = false;
    bool xboxDpadLeftPress = false;
    bool xboxDpadRightPress = false;
    bool xboxDpadUpPress = false;
    bool xboxDpadDownPress = false;

    // Kit scenes only: poll the touch-input kit's named controls every frame, with the mouse
    // captured for looking while this is live. Off when the game's input component (a
    // subclass with its own mapping) is in charge.
    bool read_touch_input = false;

    void on_enable() override;
    void on_disable() override;
    void update() override;

    // The select press for slot 0..9 (false for other numbers).
    bool select_slot_press(int slot) const;
    // Every press field back to false (holds and axes stay).
    void clear_presses();
    // Reads the plain one-name buttons of the rig (fire, reload, jump ... select next):
    // the part of the mapping every input scheme shares.
    void poll_named_buttons();

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<PlayerInput>& c) { describe_fields(c); }
};

template <class T>
void PlayerInput::describe_fields(ClassBuilder<T>& c) {
    c.field("fireHold", &PlayerInput::fireHold);
    c.field("firePress", &PlayerInput::firePress);
    c.field("reloadPress", &PlayerInput::reloadPress);
    c.field("fireModePress", &PlayerInput::fireModePress);
    c.field("jumpHold", &PlayerInput::jumpHold);
    c.field("jumpPress", &PlayerInput::jumpPress);
    c.field("crouchHold", &PlayerInput::crouchHold);
    c.field("proneHold", &PlayerInput::proneHold);
    c.field("sprintHold", &PlayerInput::sprintHold);
    c.field("zoomHold", &PlayerInput::zoomHold);
    c.field("zoomPress", &PlayerInput::zoomPress);
    c.field("leanLeftHold", &PlayerInput::leanLeftHold);
    c.field("leanRightHold", &PlayerInput::leanRightHold);
    c.field("useHold", &PlayerInput::useHold);
    c.field("usePress", &PlayerInput::usePress);
    c.field("usePressUp", &PlayerInput::usePressUp);
    c.field("toggleCameraHold", &PlayerInput::toggleCameraHold);
    c.field("toggleCameraDown", &PlayerInput::toggleCameraDown);
    c.field("grenadeHold", &PlayerInput::grenadeHold);
    c.field("deadzonePress", &PlayerInput::deadzonePress);
    c.field("meleePress", &PlayerInput::meleePress);
    c.field("flashlightPress", &PlayerInput::flashlightPress);
    c.field("holsterPress", &PlayerInput::holsterPress);
    c.field("dropPress", &PlayerInput::dropPress);
    c.field("bulletTimePress", &PlayerInput::bulletTimePress);
    c.field("moveHold", &PlayerInput::moveHold);
    c.field("movePress", &PlayerInput::movePress);
    c.field("throwHold", &PlayerInput::throwHold);
    c.field("helpPress", &PlayerInput::helpPress);
    c.field("menuPress", &PlayerInput::menuPress);
    c.field("pausePress", &PlayerInput::pausePress);
    c.field("selectNextPress", &PlayerInput::selectNextPress);
    c.field("selectPrevPress", &PlayerInput::selectPrevPress);
    c.field("selectGrenPress", &PlayerInput::selectGrenPress);
    c.field("selectWeap1Press", &PlayerInput::selectWeap1Press);
    c.field("selectWeap2Press", &PlayerInput::selectWeap2Press);
    c.field("selectWeap3Press", &PlayerInput::selectWeap3Press);
    c.field("selectWeap4Press", &PlayerInput::selectWeap4Press);
    c.field("selectWeap5Press", &PlayerInput::selectWeap5Press);
    c.field("selectWeap6Press", &PlayerInput::selectWeap6Press);
    c.field("selectWeap7Press", &PlayerInput::selectWeap7Press);
    c.field("selectWeap8Press", &PlayerInput::selectWeap8Press);
    c.field("selectWeap9Press", &PlayerInput::selectWeap9Press);
    c.field("selectWeap0Press", &PlayerInput::selectWeap0Press);
    c.field("mouseWheel", &PlayerInput::mouseWheel);
    c.field("moveX", &PlayerInput::moveX);
    c.field("moveY", &PlayerInput::moveY);
    c.field("lookX", &PlayerInput::lookX);
    c.field("lookY", &PlayerInput::lookY);
    c.field("xboxDpadLeftHold", &PlayerInput::xboxDpadLeftHold);
    c.field("xboxDpadRightHold", &PlayerInput::xboxDpadRightHold);
    c.field("xboxDpadUpHold", &PlayerInput::xboxDpadUpHold);
    c.field("xboxDpadDownHold", &PlayerInput::xboxDpadDownHold);
    c.field("xboxDpadLeftPress", &PlayerInput::xboxDpadLeftPress);
    c.field("xboxDpadRightPress", &PlayerInput::xboxDpadRightPress);
    c.field("xboxDpadUpPress", &PlayerInput::xboxDpadUpPress);
    c.field("xboxDpadDownPress", &PlayerInput::xboxDpadDownPress);
    c.field("read_touch_input", &PlayerInput::read_touch_input);
}

}  // namespace rb
