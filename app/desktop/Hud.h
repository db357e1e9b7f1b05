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
    // The player the HUD is drawn for: the scene's "Player", or none while the game hides its
    // play layers (/HUD/hudconvas: the level-complete and level-failed screens, the loading
    // overlay, a level's fly-by intro), so the crosshair and health bar go with them.
    static const FpsPlayer* player_of(const Scene& scene);

    // The full-view tints, in the window's (sRGB) colours with their strength as alpha: the
    // white-out of a near explosion, then the red edges, whose bands fade from `edge` at the
    // window's border to nothing across `edge_band` of its width (left, right) and height (top,
    // bottom). Drawn as window-sized blended quads they cost a software renderer as much as the
    // 3D view, so the renderer lays them over the view as it stretches it (Renderer::draw).
    struct Tint {
        float flash[4] = {1, 0.97f, 0.9f, 0};
        float edge[4] = {0.6f, 0, 0, 0};
        float edge_band[2] = {0.22f, 0.25f};
        bool any() const { return flash[3] > 0 || edge[3] > 0; }
    };
    static Tint tint_of(const Scene* scene, float now);

    // `font` for the texts; `tinted`: the tints are on the view already (not drawn again).
    void draw(ImDrawList* dl, const Scene* scene, float width, float height, ImFont* font, bool tinted = false);
    // How many windows' worth of pixels the last draw's full-view tints (white-out, vignette)
    // blended: each costs a software renderer dearly.
    float last_tinted() const { return tinted_; }

private:
    float tinted_ = 0;
};

}  // namespace rb::desktop
