// The scene's UI widgets on screen: laid out from their rects, drawn in scene order (later
// siblings over earlier ones) through ImGui's background draw list, and driven by the
// pointer and the keyboard.
//
// Pointer: the topmost visible Image (alpha above 0) or widget under the pointer is hit; the
// press goes to the nearest object at or above it that carries a Button, Slider, Toggle or
// InputField (else to the hit object), whose components get on_pointer_down() / on_pointer_up(). A Button
// clicks on release over itself (Button::on_pointer_up), sliders follow the drag, toggles
// flip on release, input fields take the keyboard until Enter, a click elsewhere or Escape.
//
// Images fill their rect with their colour (from the left, as far as fill_amount). An icon
// of a thing is drawn instead of the fill, in the image's colour: coin, star, trophy, heart,
// ammo, grenade, gun, gun_g1 ... gun_g6 (the store's six guns). Any other icon is a symbol
// drawn over the fill, white (near-black on a light colour): play, pause, back, arrow_left,
// next, arrow_right, home, restart, retry, settings, gear, sound, sound_on, music, mute,
// sound_off, lock, unlock, check, close, cross, plus, health, minus, menu, crosshair, video,
// info. An unknown icon is logged once and left out.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "app/desktop/Fonts.h"
#include "app/desktop/UiLayout.h"
#include "engine/core/Scene.h"

struct ImDrawList;

namespace rb {
class InputField;
}

namespace rb::desktop {

class UiLayer {
public:
    explicit UiLayer(const Fonts& fonts) : fonts_(fonts) {}

    void set_window(float w, float h) { fit_ = CanvasFit::for_window(w, h); }
    const CanvasFit& fit() const { return fit_; }

    // Pointer in window pixels. `blocked`: something above the UI (the GUI, the touch
    // controls) has the pointer, so nothing here is hovered.
    void pointer_move(float x, float y, bool blocked);
    // Returns whether a widget took the press.
    bool pointer_down(float x, float y);
    void pointer_up(float x, float y);
    // Typed text (UTF-8) and editing keys for the focused input field.
    bool editing() const;
    void text_input(const char* utf8);
    // Backspace, Return and Escape while editing; returns whether the key was used.
    bool edit_key(int sdl_keycode);
    // True when the last laid-out frame has a widget under this window point.
    bool hit(float x, float y) const;

    // Lays out the scene's UI for this frame, then draws it. Between the two the scene must
    // not change.
    void layout(const Scene* scene);
    // After layout(): an opaque image hides the whole window, so the 3D view need not be drawn.
    bool covers_screen() const;
    // After layout(): when the cover is a plain colour, it and the plain full-window colours
    // laid over it make one colour that the window is cleared to (set in `out`), and draw()
    // leaves their fills out: a menu's backdrop costs a clear, not screens of blended fill.
    bool backdrop(Color& out) const;
    void draw(ImDrawList* dl);
    // The keyboard and pad focus (engine/ui/Focus.h), drawn over everything it is on while
    // it is shown: a bright frame around the widget.
    void draw_focus(ImDrawList* dl) const;
    // An input field pressed from the keyboard takes the typing, as a click on it would.
    void start_edit(GameObject& field);
    // Drops every reference into the scene (it is ending).
    void forget();
    // Where images with the icon "level_N" find the picture of level N (none: the colour).
    void set_level_pictures(class LevelPictures* p) { level_pictures_ = p; }

private:
    struct Target {
        ObjectRef object;
        CanvasRect rect;
    };
    struct Entry {
        GameObject* object;  // valid from layout() to draw() of one frame
        CanvasRect rect;
    };
    void visit(GameObject& o, const CanvasRect& parent);
    // `backdrop`: its fill is part of the cleared backdrop and not drawn.
    void draw_object(GameObject& o, const CanvasRect& r, ImDrawList* dl, bool backdrop = false);
    void draw_text(ImDrawList* dl, const CanvasRect& r, const std::string& text, float ref_size, unsigned col,
                   int align);
    void draw_icon(ImDrawList* dl, const std::string& icon, const CanvasRect& r, unsigned col);
    GameObject* handler_at(Vec2 canvas_point) const;
    void set_hovered(GameObject* o);
    void drag_slider(GameObject& o, float window_x);
    void end_edit();
    float wx(float cx) const { return cx * fit_.scale; }
    float wy(float cy) const { return fit_.window_h - cy * fit_.scale; }

    const Fonts& fonts_;
    class LevelPictures* level_pictures_ = nullptr;
    CanvasFit fit_;
    std::vector<Entry> entries_;  // every object with components, in drawing order
    size_t first_shown_ = 0;
    size_t backdrop_end_ = 0;     // entries from first_shown_ to it make the backdrop
    Color backdrop_;      // entries before it lie under an opaque full-window image
    std::vector<Target> targets_, next_targets_;  // hit targets in drawing order
    ObjectRef hovered_, pressed_;
    ObjectRef focused_;  // the input field taking the keyboard
    std::vector<std::pair<const char*, const char*>> lines_;
    std::unordered_set<std::string> unknown_icons_;
};

}  // namespace rb::desktop
