// The fight's feedback over the 3D view, drawn with ImGui's draw lists: the crosshair (its
// gap follows the gun's spread; gone while aiming down the sights or scoped), the hit
// marker (red on a head shot, larger on a kill), the damage direction arcs, the red
// vignette at low health and the brief white-out of a near explosion, the kill feed and
// the health bar with its number. Reads the player and the shooter kit's feedback records;
// changes nothing.
#pragma once

#include <imgui.h>

namespace rb {
class Scene;
class FpsPlayer;
}  // namespace rb

namespace rb::desktop {

class Hud {
public:
    // The player's state as the HUD needs it (public for tests of the layout rules).
    struct View {
        bool playing = false;    // a live player, no menu over it
        bool crosshair = false;
        float gap = 0;           // crosshair gap in pixels
        float health = 0, max_health = 100;
    };
    // `fov_deg`: the camera's vertical field of view; `height`: the view's height in pixels.
    static View view_of(const FpsPlayer* p, float fov_deg, float height);

    // `top`: pixels reserved at the top of the screen (a banner); `font` for the texts.
    void draw(ImDrawList* dl, const Scene* scene, float width, float height, ImFont* font);
    // How many windows' worth of pixels the last draw's full-view tints (white-out, vignette)
    // blended: each costs a software renderer dearly.
    float last_tinted() const { return tinted_; }

private:
    float tinted_ = 0;
};

}  // namespace rb::desktop
