// The player's PC settings, on a panel that both the menu's and the level's settings open:
// mouse sensitivity, invert Y, field of view, display mode and resolution, vsync and the frame
// cap, graphics preset, and the master, music and effects volumes. Every change goes to the
// store at once (PlayerSettings); the desktop program, the player and the sound read it there.
//
// It also keeps the scene's own volume slider (`partVolume`: the settings panel's, which sets
// the master volume every frame) in the store: set from it on creation, stored when moved.
//
// Scene-set: panel (opened by Open, closed by Close); the widgets sensitivity, fov, master,
// music, effects (Sliders) and the value texts sensitivityText, fovText, invertText, modeText,
// resolutionText, vsyncText, capText, graphicsText (the buttons' labels); partVolume. Any may
// be empty.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"

namespace game {

class SettingsPanel : public rb::Component {
public:
    rb::ObjectRef panel;
    rb::CompRef<rb::Slider> sensitivity, fov, master, music, effects, partVolume;
    rb::CompRef<rb::Text> sensitivityText, fovText, invertText, modeText, resolutionText, vsyncText, capText,
        graphicsText;

    void awake() override;
    void update() override;

    void Open();
    void Close();
    void FlipInvertY();
    void FlipVsync();
    void NextMode();
    void NextResolution();
    void NextCap();
    void NextGraphics();
    void Controls();  // the controls screen, over everything
    void Defaults();  // every setting of this panel back to its default

    // The frame caps and window sizes that the buttons step through.
    static constexpr int32_t k_caps[] = {30, 60, 120, 144, 240, 0};
    static constexpr int32_t k_sizes[][2] = {{0, 0}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

    static void describe(rb::ClassBuilder<SettingsPanel>& c);

private:
    void show();  // widgets and texts from the store
    float part_volume_seen_ = -1;
};

}  // namespace game
