// The sound on/off button. Its state is the store key "muted" (1 muted, 0 not) and it
// drives the sound facility's mute gate, which sits after the master volume: the volume
// sliders of the menu and the HUD set the level every frame but never undo a mute.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class soundbtn : public rb::Component {
public:
    rb::CompRef<rb::Image> soundOnIcon;   // drawn while not muted
    rb::CompRef<rb::Image> soundOnIcoff;  // drawn while muted
    bool muted = false;

    void start() override;

    void OnButtonPress();
    void Load();
    void Save();
    void UpdateButtonIcon();

    static void describe(rb::ClassBuilder<soundbtn>& c);
};

}  // namespace game
