// The HUD's messages: the 21 objective texts and the objective dialog, the hint, and the
// thirteen pickup messages (each shows its own and hides the other twelve).
#include <string>

#include "engine/core/Engine.h"
#include "game/level/UI_Custom.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

// Game-time seconds between waitObjective calling hide_GPbuttons and the objective dialog opening.
constexpr double k_objective_delay = 1.0;

// The 21 objective messages, Objective1_Text first.
constexpr rb::ObjectRef UI_Custom::*k_objectives[] = {
    &UI_Custom::Objective1_Text,  &UI_Custom::Objective2_Text,  &UI_Custom::Objective3_Text,
    &UI_Custom::Objective4_Text,  &UI_Custom::Objective5_Text,  &UI_Custom::Objective6_Text,
    &UI_Custom::Objective7_Text,  &UI_Custom::Objective8_Text,  &UI_Custom::Objective9_Text,
    &UI_Custom::Objective10_Text, &UI_Custom::Objective11_Text, &UI_Custom::Objective12_Text,
    &UI_Custom::Objective13_Text, &UI_Custom::Objective14_Text, &UI_Custom::Objective15_Text,
    &UI_Custom::Objective16_Text, &UI_Custom::Objective17_Text, &UI_Custom::Objective18_Text,
    &UI_Custom::Objective19_Text, &UI_Custom::Objective20_Text, &UI_Custom::Objective21_Text,
};

// The thirteen pickup messages, in declaration order: the field, and the operation that
// shows it (the last one's name doubles "Ammo", as the scenes call it).
struct PickupMessage {
    // Name the message object is registered under, so it must match what the scenes set.
    const char* field;
    // Pointer to member rather than an object, so one constant table serves every UI_Custom
    // instance.
    rb::ObjectRef UI_Custom::*message;
    // Name the scenes call; it is text of its own because it cannot always be built from the field
    // name.
    const char* op;
    void (UI_Custom::*show)();
};

// show_pickup, closepickeuptext and describe_messages all walk this table. A new message needs a
// row here, or it is neither registered nor hidden when another message appears.
constexpr PickupMessage k_pickups[] = {
    {"pickupGrenade", &UI_Custom::pickupGrenade, "pickupGrenadetext", &UI_Custom::pickupGrenadetext},
    {"pickupM4Rifle", &UI_Custom::pickupM4Rifle, "pickupM4Rifletext", &UI_Custom::pickupM4Rifletext},
    {"pickupAK47", &UI_Custom::pickupAK47, "pickupAK47text", &UI_Custom::pickupAK47text},
    {"pickupMP5", &UI_Custom::pickupMP5, "pickupMP5text", &UI_Custom::pickupMP5text},
    {"pickupShotgun", &UI_Custom::pickupShotgun, "pickupShotguntext", &UI_Custom::pickupShotguntext},
    {"pickupForegrip", &UI_Custom::pickupForegrip, "pickupForegriptext", &UI_Custom::pickupForegriptext},
    {"pickupStock", &UI_Custom::pickupStock, "pickupStocktext", &UI_Custom::pickupStocktext},
    {"pickupHealth", &UI_Custom::pickupHealth, "pickupHealthtext", &UI_Custom::pickupHealthtext},
    {"pickupExtendedMag", &UI_Custom::pickupExtendedMag, "pickupExtendedMagtext", &UI_Custom::pickupExtendedMagtext},
    {"pickupShotgunAmmo", &UI_Custom::pickupShotgunAmmo, "pickupShotgunAmmotext", &UI_Custom::pickupShotgunAmmotext},
    {"pickupAK47Ammo", &UI_Custom::pickupAK47Ammo, "pickupAK47Ammotext", &UI_Custom::pickupAK47Ammotext},
    {"pickupM4Ammo", &UI_Custom::pickupM4Ammo, "pickupM4Ammotext", &UI_Custom::pickupM4Ammotext},
    {"pickupMP5Ammo", &UI_Custom::pickupMP5Ammo, "pickupMP5AmmoAmmotext", &UI_Custom::pickupMP5AmmoAmmotext},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Objective messages and dialog

void UI_Custom::show_objective(int32_t n) {
    // Objective numbers start at 1 and table entries at 0: 1 picks entry 0 and 21 picks entry 20,
    // while 0 or 22 is ignored. Earlier objective texts are not hidden here.
    if (n < 1 || n > static_cast<int32_t>(std::size(k_objectives))) return;
    (this->*k_objectives[n - 1])->set_active(true);
}

// Leaves the play buttons alone; waitObjective is the path that calls hide_GPbuttons before coming
// here.
void UI_Custom::show_objectivedailoug() { ObjectiveDailoug->set_active(true); }

// Closes the dialog and undoes the hide_GPbuttons call made by waitObjective.
void UI_Custom::hide_objectivedailoug() {
    rb::Sound::play("Button1");
    show_GPbuttons();
    ObjectiveDailoug->set_active(false);
}

// A sequence: it suspends at the wait and opens the dialog when resumed. The buttons are dealt
// with before the wait, so they do not stay up during that second. The wait counts game time, so a
// time scale of 0 holds the dialog back.
rb::Sequence UI_Custom::waitObjective() {
    hide_GPbuttons();
    co_await rb::wait_seconds(k_objective_delay);
    show_objectivedailoug();
}

// The hint is not in k_pickups, so pickup messages neither hide it nor are hidden by it.
void UI_Custom::show_hintText() { hintText->set_active(true); }
void UI_Custom::hide_hintText() { hintText->set_active(false); }

// ---------------------------------------------------------------------------------------
// Pickup messages

void UI_Custom::show_pickup(rb::ObjectRef UI_Custom::*message) {
    (this->*message)->set_active(true);
    // Compares which field was asked for, not which object it refers to. The hiding comes after
    // the showing, so two fields set to the same scene object would leave that message switched
    // off.
    for (const PickupMessage& other : k_pickups)
        if (other.message != message) (this->*other.message)->set_active(false);
}

// The wrappers from here on take no argument, which gives each message an operation of its own to
// register; show_pickup does the work.
void UI_Custom::pickupGrenadetext() { show_pickup(&UI_Custom::pickupGrenade); }
void UI_Custom::pickupM4Rifletext() { show_pickup(&UI_Custom::pickupM4Rifle); }
void UI_Custom::pickupAK47text() { show_pickup(&UI_Custom::pickupAK47); }
void UI_Custom::pickupMP5text() { show_pickup(&UI_Custom::pickupMP5); }
void UI_Custom::pickupShotguntext() { show_pickup(&UI_Custom::pickupShotgun); }
void UI_Custom::pickupForegriptext() { show_pickup(&UI_Custom::pickupForegrip); }
void UI_Custom::pickupStocktext() { show_pickup(&UI_Custom::pickupStock); }
void UI_Custom::pickupHealthtext() { show_pickup(&UI_Custom::pickupHealth); }
void UI_Custom::pickupExtendedMagtext() { show_pickup(&UI_Custom::pickupExtendedMag); }
void UI_Custom::pickupShotgunAmmotext() { show_pickup(&UI_Custom::pickupShotgunAmmo); }
void UI_Custom::pickupAK47Ammotext() { show_pickup(&UI_Custom::pickupAK47Ammo); }
void UI_Custom::pickupM4Ammotext() { show_pickup(&UI_Custom::pickupM4Ammo); }
void UI_Custom::pickupMP5AmmoAmmotext() { show_pickup(&UI_Custom::pickupMP5Ammo); }

// Hides every pickup message, whichever is showing, so it can be called when none is up.
void UI_Custom::closepickeuptext() {
    for (const PickupMessage& p : k_pickups) (this->*p.message)->set_active(false);
}

// ---------------------------------------------------------------------------------------

void UI_Custom::describe_messages(rb::ClassBuilder<UI_Custom>& c) {
    // Entry 0 is registered as "Objective1_Text" and entry 20 as "Objective21_Text", so the order
    // of k_objectives decides which object each name sets.
    for (size_t k = 0; k < std::size(k_objectives); ++k)
        c.field("Objective" + std::to_string(k + 1) + "_Text", k_objectives[k]);
    for (const PickupMessage& p : k_pickups) c.field(p.field, p.message);
    c.field("hintText", &UI_Custom::hintText);

    // These operation names have no underscore ("Objective1Text"), unlike the fields
    // ("Objective1_Text"). The lambda captures n by value because it is called after the loop
    // variable is gone.
    for (int32_t n = 1; n <= static_cast<int32_t>(std::size(k_objectives)); ++n)
        c.op_fn("Objective" + std::to_string(n) + "Text", [n](UI_Custom& hud) { hud.show_objective(n); });
    c.op("show_objectivedailoug", &UI_Custom::show_objectivedailoug)
        .op("hide_objectivedailoug", &UI_Custom::hide_objectivedailoug)
        .op("waitObjective", &UI_Custom::waitObjective)
        .op("show_hintText", &UI_Custom::show_hintText)
        .op("hide_hintText", &UI_Custom::hide_hintText);
    // Name and function come from the same row, so a misplaced pair in k_pickups would make a
    // scene call show the wrong message.
    for (const PickupMessage& p : k_pickups) c.op(p.op, p.show);
    c.op("closepickeuptext", &UI_Custom::closepickeuptext);
}

}  // namespace game
