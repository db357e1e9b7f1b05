/*
 * Switches the class-level autofire flag: the two button methods also play a click and swap the
 * switch's look, while the two plain setters change only the flag.
 */
#include "game/settings/PlayerPref.h"

#include "kits/sound/Sound.h"

namespace game {

void PlayerPref::awake() { autofiretrue(); }

// Needs toggleon and toggleoff to be set, as both are used without a check.
void PlayerPref::autofireonbtn() {
    rb::Sound::play("Button");
    toggleoff->set_active(false);
    toggleon->set_active(true);
    AutoFire = true;
}

void PlayerPref::autofireoffbtn() {
    rb::Sound::play("Button");
    toggleon->set_active(false);
    toggleoff->set_active(true);
    AutoFire = false;
}

// awake() calls this too, so a click sound added here would play on creation.
void PlayerPref::autofiretrue() { AutoFire = true; }

void PlayerPref::autofirefalse() { AutoFire = false; }

void PlayerPref::describe(rb::ClassBuilder<PlayerPref>& c) {
    c.field("toggleon", &PlayerPref::toggleon)
        .field("toggleoff", &PlayerPref::toggleoff)
        .op("autofireonbtn", &PlayerPref::autofireonbtn)
        .op("autofireoffbtn", &PlayerPref::autofireoffbtn)
        .op("autofiretrue", &PlayerPref::autofiretrue)
        .op("autofirefalse", &PlayerPref::autofirefalse);
}

}  // namespace game
