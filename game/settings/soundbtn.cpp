/*
 * Keeps the mute state in step across four places: the field, the store, the sound gate and the
 * two icons. start() carries it from the store to the others, and a press flips the field and
 * passes it on.
 */
#include "game/settings/soundbtn.h"

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "kits/sound/Sound.h"

namespace game {

void soundbtn::start() {
    if (!rb::Prefs::HasKey(keys::muted)) rb::Prefs::SetInt(keys::muted, 0);
    Load();
    UpdateButtonIcon();
    rb::Sound::set_muted(muted);
}

void soundbtn::OnButtonPress() {
    muted = !muted;
    rb::Sound::set_muted(muted);
    Save();
    UpdateButtonIcon();
}

// Any stored value but 1 counts as not muted. Only the field changes; the gate and icons need
// their own calls.
void soundbtn::Load() { muted = rb::Prefs::GetInt(keys::muted, 0) == 1; }

void soundbtn::Save() { rb::Prefs::SetInt(keys::muted, muted ? 1 : 0); }

// Needs both icons set; exactly one is enabled afterwards.
void soundbtn::UpdateButtonIcon() {
    if (muted) {
        soundOnIcon->set_enabled(false);
        soundOnIcoff->set_enabled(true);
    } else {
        soundOnIcon->set_enabled(true);
        soundOnIcoff->set_enabled(false);
    }
}

void soundbtn::describe(rb::ClassBuilder<soundbtn>& c) {
    c.field("soundOnIcon", &soundbtn::soundOnIcon)
        .field("soundOnIcoff", &soundbtn::soundOnIcoff)
        .field("muted", &soundbtn::muted)
        .op("OnButtonPress", &soundbtn::OnButtonPress)
        .op("Load", &soundbtn::Load)
        .op("Save", &soundbtn::Save)
        .op("UpdateButtonIcon", &soundbtn::UpdateButtonIcon);
}

}  // namespace game
