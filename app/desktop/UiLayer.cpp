/*
 * Lays out a scene's UI objects on a canvas, draws them with ImGui and turns pointer and key input
 * into calls on their components. layout() flattens the object tree into a parent-first list and
 * finds what an opaque cover hides; draw() and draw_focus() walk that list, so layout() must run
 * first. While drawing, draw() records the rects that take the pointer, and the pointer methods
 * test against the last finished set. Hover, press and text focus are held as references that may
 * come back null. Canvas y runs up and window y down, so a rect's y1 is its top edge on the
 * window.
 */
#include "app/desktop/UiLayer.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <imgui.h>

#include "app/desktop/LevelPictures.h"
#include "app/desktop/ModelIcon.h"
#include "app/desktop/Utf8.h"
#include "engine/core/Log.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Widgets.h"

namespace rb::desktop {

namespace {

// Clamps each channel to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
// alpha_mul is applied before the clamp and touches the alpha only.
ImU32 rgba(const Color& c, float alpha_mul = 1) {
    auto b = [](float v) { return static_cast<int>(clampf(v, 0, 1) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha_mul));
}

// Moves a colour towards white for k > 0 and towards black for k < 0, keeping its alpha. With k in
// -1..1, a channel of 0.5 becomes 0.57 at k = 0.14 and 0.39 at k = -0.22.
Color shade(const Color& c, float k) {
    if (k >= 0) return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
    return {c.r * (1 + k), c.g * (1 + k), c.b * (1 + k), c.a};
}

// Perceived brightness, with green weighing most. draw_object() compares it with 0.6 to choose
// dark or light symbols: pure yellow gives 0.886 and gets dark ink, pure green 0.587 and gets
// light ink.
float luminance(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Tells whether an active, enabled control sits on the object. The interactable flag is not looked
// at, so a greyed-out button still counts and still takes the pointer from what lies under it.
bool has_widget(const GameObject& o) {
    for (auto& c : o.components()) {
        Component* p = c.get();
        if (!p->is_active_and_enabled()) continue;
        if (dynamic_cast<Button*>(p) || dynamic_cast<Slider*>(p) || dynamic_cast<Toggle*>(p) ||
            dynamic_cast<InputField*>(p))
            return true;
    }
    return false;
}

// The object's component of type T, or null when it has none or it is switched off. Drawing and
// input both ask through this, so a disabled component is neither drawn nor driven.
template <class T>
T* live(const GameObject& o) {
    T* c = o.get_component<T>();
    return c && c->is_active_and_enabled() ? c : nullptr;
}

// Hover, press and disabled looks of whatever a button or widget tints.
Color widget_tint(const Color& base, const GameObject& o, bool interactable) {
    // Tested before hover and press, so a disabled widget never lights up. Colours are pulled
    // towards grey and made more transparent: opaque white becomes 0.74 grey with alpha 0.55.
    if (!interactable) return {base.r * 0.62f + 0.12f, base.g * 0.62f + 0.12f, base.b * 0.62f + 0.12f, base.a * 0.55f};
    if (auto* b = live<Button>(o)) {
        // Both flags are needed: a button held down while the pointer has slid off it goes back to
        // its base colour.
        if (b->pressed && b->hovered) return shade(base, -0.22f);
        if (b->hovered) return shade(base, 0.14f);
    }
    return base;
}

// Icons of things (a coin, a gun) are the picture itself, in the image's colour; the other
// icons are symbols drawn over the image's colour.
bool icon_is_object(const std::string& icon) {
    // These names also matter to layout(): an image with such an icon does not fill its rect, so
    // it can never count as a cover.
    return icon == "coin" || icon == "star" || icon == "trophy" || icon == "gun" || icon.starts_with("gun_g") ||
           icon == "ammo" || icon == "grenade" || icon == "heart";
}

// Byte length of the last UTF-8 character of s.
size_t last_char_len(const std::string& s) {
    // Steps back over continuation bytes (10xxxxxx) until the byte that starts the character, so a
    // two-byte letter gives 2. For an empty string the loop is skipped and the min() turns 1 into
    // 0, which keeps the callers' size subtraction from wrapping.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
    return std::min(n, s.size());
}

// The model of the store's gun N ("gun_g1" ... "gun_g6"), as the player holds it.
const char* store_gun_model(char which) {
    // '1' has no case of its own: it takes the default, as does any other character.
    switch (which) {
        case '2': return "gun_m4";
        case '3': return "gun_ak47";
        case '4': return "gun_mp5";
        case '5': return "gun_sniper";
        case '6': return "gun_shotgun";
        default: return "gun_m1911";
    }
}

// Side views of the six guns of the store ("gun_g1" ... "gun_g6"), in icon space: -1..1,
// y up, the muzzle to the right.
template <class Point>
void draw_gun(ImDrawList* dl, char which, Point P, ImU32 col, float stroke) {
    // Takes the corners in icon space, y up. y1 goes with x0 because ImGui wants the upper-left
    // corner first and P flips y.
    auto box = [&](float x0, float y0, float x1, float y1) { dl->AddRectFilled(P(x0, y1), P(x1, y0), col); };
    // Four corners in order round the outline; the shape must be convex for this fill.
    auto quad = [&](ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d) {
        ImVec2 q[] = {a, b, c, d};
        dl->AddConvexPolyFilled(q, 4, col);
    };
    switch (which) {
        case '1':  // pistol
            box(-0.5f, 0.1f, 0.5f, 0.45f);
            quad(P(-0.45f, 0.1f), P(-0.12f, 0.1f), P(-0.22f, -0.85f), P(-0.55f, -0.8f));
            dl->AddRect(P(-0.14f, 0.1f), P(0.12f, -0.2f), col, 0, 0, stroke);
            break;
        case '2':  // carbine
            box(-0.6f, -0.05f, 0.35f, 0.22f);
            box(0.35f, 0.05f, 0.95f, 0.13f);
            box(-0.3f, 0.22f, 0.1f, 0.32f);
            quad(P(-0.95f, 0.2f), P(-0.6f, 0.15f), P(-0.6f, -0.12f), P(-0.95f, -0.25f));
            box(-0.1f, -0.5f, 0.08f, -0.05f);
            quad(P(-0.42f, -0.05f), P(-0.28f, -0.05f), P(-0.34f, -0.42f), P(-0.48f, -0.4f));
            break;
        case '3':  // rifle with a curved magazine
            box(-0.55f, -0.06f, 0.35f, 0.18f);
            box(0.35f, 0.04f, 0.95f, 0.11f);
            quad(P(-0.95f, 0.08f), P(-0.55f, 0.14f), P(-0.55f, -0.06f), P(-0.95f, -0.3f));
            quad(P(0.0f, -0.06f), P(0.17f, -0.06f), P(0.27f, -0.55f), P(0.1f, -0.62f));
            quad(P(-0.4f, -0.06f), P(-0.27f, -0.06f), P(-0.33f, -0.4f), P(-0.47f, -0.38f));
            break;
        case '4':  // compact sub-machine gun
            box(-0.5f, -0.05f, 0.4f, 0.25f);
            box(0.4f, 0.06f, 0.72f, 0.15f);
            box(-0.05f, -0.65f, 0.1f, -0.05f);
            quad(P(-0.42f, -0.05f), P(-0.26f, -0.05f), P(-0.32f, -0.45f), P(-0.48f, -0.42f));
            box(-0.85f, 0.05f, -0.5f, 0.12f);
            break;
        case '5':  // sniper rifle with a scope
            box(-0.6f, -0.06f, 0.95f, 0.05f);
            box(-0.35f, 0.12f, 0.25f, 0.28f);
            box(-0.15f, 0.05f, 0.05f, 0.12f);
            quad(P(-0.98f, 0.05f), P(-0.6f, 0.05f), P(-0.6f, -0.12f), P(-0.98f, -0.32f));
            box(-0.1f, -0.35f, 0.05f, -0.06f);
            break;
        // '6' arrives here, along with any character not listed above.
        default:  // shotgun
            box(-0.45f, 0.02f, 0.95f, 0.13f);
            box(0.2f, -0.1f, 0.62f, 0.02f);
            box(-0.45f, -0.08f, 0.0f, 0.13f);
            quad(P(-0.98f, 0.1f), P(-0.45f, 0.08f), P(-0.45f, -0.08f), P(-0.98f, -0.3f));
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pointer and keyboard

GameObject* UiLayer::handler_at(Vec2 p) const {
    // Goes backwards because the targets were recorded in drawing order: the last one drawn is on
    // top and must win. A target whose object is gone or has been hidden since that drawing is
    // passed over, and the search goes on below it.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        GameObject* hit = it->object.get();
        if (!hit || !hit->active_in_hierarchy()) continue;
        // Climbs to the nearest ancestor with a control, so pressing a label or icon inside a
        // button presses the button.
        for (GameObject* o = hit; o; o = o->parent())
            if (has_widget(*o)) return o;
        // With no control above it, the object itself is the answer: a plain visible panel stops
        // the pointer from reaching what lies behind it.
        return hit;
    }
    return nullptr;
}

// Window pixels, like the pointer methods. True over a plain panel as well as over a control.
bool UiLayer::hit(float x, float y) const { return handler_at(fit_.to_canvas(x, y)) != nullptr; }

// Keeps the hovered flag on one button at a time. It uses get_component() rather than live() so
// that a button disabled while hovered still has its flag cleared.
void UiLayer::set_hovered(GameObject* o) {
    GameObject* old = hovered_.get();
    if (old == o) return;
    if (old)
        if (auto* b = old->get_component<Button>()) b->hovered = false;
    hovered_ = o;
    if (o)
        if (auto* b = o->get_component<Button>()) b->hovered = true;
}

// blocked drops the hover but not a drag in progress: a pressed slider keeps following x, even
// when the pointer has left its rect.
void UiLayer::pointer_move(float x, float y, bool blocked) {
    set_hovered(blocked ? nullptr : handler_at(fit_.to_canvas(x, y)));
    if (GameObject* p = pressed_.get())
        if (live<Slider>(*p)) drag_slider(*p, x);
}

bool UiLayer::pointer_down(float x, float y) {
    // Brings the hover up to date first, since a press may come with no move before it, as with a
    // finger.
    pointer_move(x, y, false);
    GameObject* o = hovered_.get();
    // Pressing anything other than the edited field, empty space included, finishes the edit
    // before the new press is handled.
    if (focused_ && focused_.get() != o) end_edit();
    if (!o) return false;
    pressed_ = o;
    for (auto& c : o->components()) {
        Component* comp = c.get();
        if (comp->is_active_and_enabled()) Scene::guarded(comp, "on_pointer_down", [&] { comp->on_pointer_down(); });
    }
    // Read again rather than reusing o: the callbacks above may have led to forget(), which
    // empties pressed_.
    if (GameObject* p = pressed_.get()) {
        if (auto* s = live<Slider>(*p); s && s->interactable) drag_slider(*p, x);
        // The field that already has the keyboard is left alone here, because the check above did
        // not end its edit.
        if (auto* f = live<InputField>(*p); f && f->interactable && !focused_) {
            focused_ = p;
            SDL_StartTextInput();
        }
    }
    return true;
}

void UiLayer::pointer_up(float x, float y) {
    // Runs while pressed_ is still set, so a dragged slider also takes the position of the
    // release.
    pointer_move(x, y, false);
    GameObject* o = pressed_.get();
    // Cleared before the callbacks, so the press is already over for any code they run.
    pressed_ = ObjectRef{};
    if (!o) return;
    bool over = hovered_.get() == o;
    // Set before on_pointer_up() is called, so the button's flag already says whether the release
    // was on it or beside it.
    if (auto* b = o->get_component<Button>()) b->hovered = over;
    for (auto& c : o->components()) {
        Component* comp = c.get();
        if (comp->is_active_and_enabled()) Scene::guarded(comp, "on_pointer_up", [&] { comp->on_pointer_up(); });
    }
    // A toggle flips only when released over the object that was pressed; sliding off first
    // cancels it.
    if (over)
        if (auto* t = live<Toggle>(*o); t && t->interactable)
            Scene::guarded(t, "on_value_changed", [&] { t->set_is_on(!t->is_on); });
}

void UiLayer::drag_slider(GameObject& o, float window_x) {
    auto* s = live<Slider>(o);
    if (!s || !s->interactable) return;
    // The slider's rect comes from the last drawing, so one that was not drawn does not move.
    for (const Target& t : targets_) {
        if (t.object.get() != &o) continue;
        float x0 = wx(t.rect.x0), x1 = wx(t.rect.x1);
        // Share of the width from the left edge, held to 0..1. For a slider drawn from 100 to 300,
        // x = 150 gives 0.25, which is 2.5 on a range of 0 to 10. A rect without width gives 0 and
        // avoids the division.
        float k = x1 > x0 ? clampf((window_x - x0) / (x1 - x0), 0, 1) : 0;
        Scene::guarded(s, "on_value_changed", [&] { s->set_value(lerpf(s->min_value, s->max_value, k)); });
        return;
    }
}

bool UiLayer::editing() const { return focused_.get() != nullptr; }

// Appends at the end of the text, as there is no movable caret. Input is dropped when nothing is
// being edited or the field has been disabled meanwhile.
void UiLayer::text_input(const char* utf8) {
    GameObject* o = focused_.get();
    auto* f = o ? live<InputField>(*o) : nullptr;
    if (!f || !f->interactable) return;
    std::string t = f->text + utf8;
    // A limit of zero or less means no limit.
    if (f->character_limit > 0) {
        // Whole characters only: never cut a UTF-8 sequence in half at the limit.
        while (t.size() > static_cast<size_t>(f->character_limit)) t.resize(t.size() - last_char_len(t));
    }
    f->set_text(std::move(t));
}

// Returns whether the key was used up by the edited field.
bool UiLayer::edit_key(int key) {
    GameObject* o = focused_.get();
    auto* f = o ? live<InputField>(*o) : nullptr;
    if (!f) {
        // The field has gone or been switched off during the edit, so the focus is dropped and the
        // key is reported as unused.
        focused_ = ObjectRef{};
        return false;
    }
    if (key == SDLK_BACKSPACE) {
        // Removes a whole character, which may be several bytes. Text that is already empty still
        // uses up the key.
        if (!f->text.empty()) f->set_text(f->text.substr(0, f->text.size() - last_char_len(f->text)));
        return true;
    }
    // All of these finish the edit and keep the text; Escape does not bring the old text back.
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_TAB) {
        end_edit();
        return true;
    }
    return true;  // every other key belongs to the field while it has the keyboard
}

void UiLayer::start_edit(GameObject& o) {
    auto* f = live<InputField>(o);
    // Starting again on the same field does nothing, so its on_end_edit is not called halfway
    // through.
    if (!f || !f->interactable || focused_.get() == &o) return;
    // The old field gets its on_end_edit before the new one takes the focus.
    if (focused_) end_edit();
    focused_ = &o;
    SDL_StartTextInput();
}

void UiLayer::end_edit() {
    GameObject* o = focused_.get();
    // Dropped before the callback below, so that code sees no edit under way and may start a new
    // one without it being wiped afterwards.
    focused_ = ObjectRef{};
    SDL_StopTextInput();
    if (!o) return;
    if (auto* f = live<InputField>(*o)) Scene::guarded(f, "on_end_edit", [&] { f->end_edit(); });
}

// Drops all layout, target and pointer state at once. Unlike end_edit(), it stops text input
// without calling the field's on_end_edit.
void UiLayer::forget() {
    entries_.clear();
    first_shown_ = backdrop_end_ = 0;
    targets_.clear();
    next_targets_.clear();
    hovered_ = pressed_ = ObjectRef{};
    if (focused_) {
        focused_ = ObjectRef{};
        SDL_StopTextInput();
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

void UiLayer::layout(const Scene* scene) {
    entries_.clear();
    first_shown_ = backdrop_end_ = 0;
    if (scene) {
        CanvasRect full = fit_.full();
        for (GameObject* root : scene->roots())
            if (root->active_self()) visit(*root, full);
    }
    // An opaque image over the whole window hides everything drawn before it (and the 3D
    // view): the software renderer is spared whole screens of fill that no one would see.
    CanvasRect full = fit_.full();
    // Searches from the top down so that the uppermost cover is found, which hides the most. The
    // test on i-- also handles an empty list.
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        if (e.rect.x0 > full.x0 || e.rect.y0 > full.y0 || e.rect.x1 < full.x1 || e.rect.y1 < full.y1) continue;
        // A button is no cover because its tint can make it see-through: disabled, it keeps only
        // 55% of its alpha. A partly filled image leaves some of the window bare.
        auto* img = live<Image>(*e.object);
        if (!img || img->color.a < 0.999f || img->fill_amount < 1 || live<Button>(*e.object) ||
            (!img->icon.empty() && icon_is_object(img->icon)))
            continue;
        // Entries before this one are not drawn and so do not become targets: the pointer cannot
        // reach what the cover hides.
        first_shown_ = i;
        break;
    }
    // The backdrop: the cover, if a plain colour, then each plain full-window colour over it,
    // blended as the window would blend them (in its 8-bit steps).
    backdrop_end_ = first_shown_;
    // A full-window image that is nothing but a colour. The alpha is not tested, since a
    // translucent one can be blended into the backdrop.
    auto plain = [&](const Entry& e) -> const Image* {
        if (e.rect.x0 > full.x0 || e.rect.y0 > full.y0 || e.rect.x1 < full.x1 || e.rect.y1 < full.y1) return nullptr;
        auto* img = live<Image>(*e.object);
        if (!img || !img->icon.empty() || img->fill_amount < 1 || live<Button>(*e.object)) return nullptr;
        return img;
    };
    // Without a cover the 3D view shows through, and no single colour can stand for the
    // background.
    if (!covers_screen()) return;
    // Rounds to the nearest 1/255. Black with alpha 0.5 over white: the alpha becomes 128/255 and
    // each channel ends at 127/255.
    auto step = [](float v) { return std::round(clampf(v, 0, 1) * 255.0f) / 255.0f; };
    for (size_t i = first_shown_; i < entries_.size(); ++i) {
        const Image* img = plain(entries_[i]);
        // The first entry of another kind ends the run, because colours above it must be drawn
        // over it. If that is the cover itself, for example one with a symbol, there is no
        // backdrop.
        if (!img) break;
        // The cover counts as fully opaque, so nothing beneath it enters the blend.
        const float a = i == first_shown_ ? 1.0f : step(img->color.a);
        const Color c{step(img->color.r), step(img->color.g), step(img->color.b), 1};
        if (i == first_shown_) {
            backdrop_ = c;
        } else {
            backdrop_ = {step(c.r * a + backdrop_.r * (1 - a)), step(c.g * a + backdrop_.g * (1 - a)),
                         step(c.b * a + backdrop_.b * (1 - a)), 1};
        }
        backdrop_end_ = i + 1;
    }
}

// Gives the blended colour, or returns false and leaves out untouched. draw() does not fill the
// entries that make up this colour, so the caller has to paint it behind them.
bool UiLayer::backdrop(Color& out) const {
    if (backdrop_end_ <= first_shown_) return false;
    out = backdrop_;
    return true;
}

bool UiLayer::covers_screen() const {
    if (entries_.empty()) return false;
    // layout() moves this off zero only when it finds a cover. Zero is ambiguous: no cover, or the
    // first entry being one, so the tests below must match those in layout().
    if (first_shown_ > 0) return true;
    // The first entry itself may be the cover.
    const Entry& e = entries_.front();
    CanvasRect full = fit_.full();
    auto* img = live<Image>(*e.object);
    return img && img->color.a >= 0.999f && img->fill_amount >= 1 && !live<Button>(*e.object) &&
           !(!img->icon.empty() && icon_is_object(img->icon)) && e.rect.x0 <= full.x0 && e.rect.y0 <= full.y0 &&
           e.rect.x1 >= full.x1 && e.rect.y1 >= full.y1;
}

void UiLayer::draw(ImDrawList* dl) {
    next_targets_.clear();
    for (size_t i = first_shown_; i < entries_.size(); ++i)
        draw_object(*entries_[i].object, entries_[i].rect, dl, i < backdrop_end_);
    // Swapped in only when complete, so the pointer methods never see a half-built list.
    std::swap(targets_, next_targets_);
}

void UiLayer::draw_focus(ImDrawList* dl) const {
    if (!UiFocus::shown()) return;
    const GameObject* f = UiFocus::focused();
    // A focused object hidden by the cover, or not laid out, gets no frame.
    for (size_t i = first_shown_; i < entries_.size(); ++i) {
        if (entries_[i].object != f) continue;
        const CanvasRect& r = entries_[i].rect;
        float s = fit_.scale, pad = 5 * s;
        ImVec2 a{wx(r.x0) - pad, wy(r.y1) - pad}, b{wx(r.x1) + pad, wy(r.y0) + pad};
        // A dark edge under a bright one: the frame reads on light and dark panels alike.
        dl->AddRect(a, b, IM_COL32(10, 10, 12, 200), 8 * s, 0, 6 * s);
        dl->AddRect(a, b, IM_COL32(255, 214, 64, 255), 8 * s, 0, 3.5f * s);
        return;
    }
}

void UiLayer::visit(GameObject& o, const CanvasRect& parent) {
    // An object without a rect passes its parent's on, so its children are laid out as if it were
    // not there.
    CanvasRect r = o.rect ? layout_rect(parent, *o.rect) : parent;
    // Parent before children: children are drawn over it and, as handler_at() looks from the end,
    // also tested first. Objects without components get no entry, yet their children are still
    // visited.
    if (!o.components().empty()) entries_.push_back({&o, r});
    for (GameObject* c : o.children())
        if (c->active_self()) visit(*c, r);
}

void UiLayer::draw_object(GameObject& o, const CanvasRect& r, ImDrawList* dl, bool backdrop) {
    ImVec2 a{wx(r.x0), wy(r.y1)}, b{wx(r.x1), wy(r.y0)};
    float s = fit_.scale;
    bool target = false;
    auto* button = live<Button>(o);
    bool button_on = button && button->interactable;

    if (auto* img = live<Image>(o)) {
        // An image no one can see (a fade at rest) lets the pointer through, unless it is a
        // widget's own.
        target = img->color.a > 0 || has_widget(o);
        Color c = button ? widget_tint(img->color, o, button_on) : img->color;
        bool object_icon = !img->icon.empty() && icon_is_object(img->icon);
        float fill = clampf(img->fill_amount, 0, 1);
        // A level's picture fills its button, tinted a little by the button's colour (so that
        // focus and a pressed button still show), or the colour alone without one.
        unsigned picture = 0;
        const bool level_icon = level_pictures_ && img->icon.starts_with("level_");
        // The number follows the six characters of "level_": "level_12" asks for picture 12. A
        // result of 0 means there is no picture to draw.
        if (level_icon) picture = level_pictures_->texture(std::atoi(img->icon.c_str() + 6));
        if (picture) {
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture)), a, b);
            dl->AddRectFilled(a, b, rgba(c, 0.15f));
        } else if (c.a > 0 && fill > 0 && !object_icon && !backdrop) {
            // A partial fill grows from the left edge: fill 0.25 on a rect 200 wide paints 50.
            // Entries in the backdrop are skipped here because their colour is already part of it.
            dl->AddRectFilled(a, {a.x + (b.x - a.x) * fill, b.y}, rgba(c));
        }
        if (object_icon && !picture) {
            // The same icon, moved 1.5 canvas units right and down, drawn first so that it lies
            // beneath.
            CanvasRect shadow{r.x0 + 1.5f, r.y0 - 1.5f, r.x1 + 1.5f, r.y1 - 1.5f};
            draw_icon(dl, img->icon, shadow, IM_COL32(0, 0, 0, static_cast<int>(90 * clampf(c.a, 0, 1))));
            draw_icon(dl, img->icon, r, rgba(c));
        } else if (!img->icon.empty() && !picture && !level_icon) {  // a picture still to come shows the colour
            // An image that is almost transparent shows little of its own colour, so its
            // brightness is ignored and the ink stays light.
            bool light = c.a >= 0.05f && luminance(c) > 0.6f;
            Color ink = light ? Color{0.1f, 0.1f, 0.12f, 1} : Color{0.97f, 0.97f, 0.97f, 1};
            draw_icon(dl, img->icon, r, rgba(ink, button && !button_on ? 0.5f : 1));
        }
    } else if (button) {
        target = true;
        // A button without an image draws its own panel.
        dl->AddRectFilled(a, b, rgba(widget_tint(button->normal_color, o, button_on)), 6 * s);
    }

    if (auto* sl = live<Slider>(o)) {
        target = true;
        // Position within the range; an empty or reversed range puts the knob at the left end and
        // avoids dividing by zero.
        float k = sl->max_value > sl->min_value ? clampf((sl->value - sl->min_value) / (sl->max_value - sl->min_value), 0, 1) : 0;
        float cy = (a.y + b.y) * 0.5f, th = std::max(4 * s, (b.y - a.y) * 0.22f);
        // The knob's centre runs over the full width, the same mapping as in drag_slider(), so it
        // stays under the pointer.
        float hx = a.x + (b.x - a.x) * k;
        float alpha = sl->interactable ? 1 : 0.45f;
        dl->AddRectFilled({a.x, cy - th * 0.5f}, {b.x, cy + th * 0.5f}, rgba({0.12f, 0.13f, 0.15f, 0.9f}, alpha), th * 0.5f);
        dl->AddRectFilled({a.x, cy - th * 0.5f}, {hx, cy + th * 0.5f}, rgba({0.95f, 0.62f, 0.15f, 1}, alpha), th * 0.5f);
        float hr = std::max(7 * s, (b.y - a.y) * 0.42f);
        // A knob being dragged stays bright even when the pointer has left the slider.
        bool hot = hovered_.get() == &o || pressed_.get() == &o;
        dl->AddCircleFilled({hx, cy}, hr, rgba(hot && sl->interactable ? Color{1, 1, 1, 1} : Color{0.88f, 0.89f, 0.9f, 1}, alpha));
        dl->AddCircle({hx, cy}, hr, rgba({0.1f, 0.1f, 0.12f, 0.8f}, alpha), 0, 1.5f * s);
    }

    if (auto* tg = live<Toggle>(o)) {
        target = true;
        // The box is a square at the left, centred in height, but the target is the whole rect, so
        // the space beside the box works too.
        float side = std::min(b.y - a.y, b.x - a.x);
        ImVec2 p0{a.x, (a.y + b.y - side) * 0.5f}, p1{a.x + side, (a.y + b.y + side) * 0.5f};
        float alpha = tg->interactable ? 1 : 0.45f;
        bool hot = hovered_.get() == &o && tg->interactable;
        dl->AddRectFilled(p0, p1, rgba(hot ? Color{0.3f, 0.32f, 0.36f, 1} : Color{0.2f, 0.21f, 0.24f, 1}, alpha), 4 * s);
        dl->AddRect(p0, p1, rgba({0.8f, 0.82f, 0.86f, 1}, alpha), 4 * s, 0, 1.5f * s);
        if (tg->is_on) {
            ImVec2 m1{p0.x + side * 0.22f, p0.y + side * 0.52f}, m2{p0.x + side * 0.42f, p0.y + side * 0.72f},
                m3{p0.x + side * 0.78f, p0.y + side * 0.28f};
            dl->AddLine(m1, m2, rgba({0.3f, 0.9f, 0.4f, 1}, alpha), std::max(2.0f, side * 0.12f));
            dl->AddLine(m2, m3, rgba({0.3f, 0.9f, 0.4f, 1}, alpha), std::max(2.0f, side * 0.12f));
        }
    }

    if (auto* in = live<InputField>(o)) {
        target = true;
        bool focused = focused_.get() == &o;
        float alpha = in->interactable ? 1 : 0.5f;
        dl->AddRectFilled(a, b, rgba({0.96f, 0.96f, 0.97f, 1}, alpha), 4 * s);
        dl->AddRect(a, b, rgba(focused ? Color{0.95f, 0.62f, 0.15f, 1} : Color{0.45f, 0.47f, 0.5f, 1}, alpha), 4 * s, 0,
                    (focused ? 2.5f : 1.5f) * s);
        // Letter height follows the field up to 24: a field 40 high gets 22, one 60 high would get
        // 33 and is held to 24.
        float ref = std::min(24.0f, r.height() * 0.55f);
        float px = ref * s;
        ImFont* f = fonts_.for_pixels(px);
        float pad = 8 * s;
        ImVec2 tp{a.x + pad, (a.y + b.y - px) * 0.5f};
        // Text moved left by the line below would run out over the field's edge without this clip.
        ImVec4 clip{a.x + pad * 0.5f, a.y, b.x - pad * 0.5f, b.y};
        float tw = f->CalcTextSizeA(px, FLT_MAX, 0, in->text.c_str()).x;
        if (tw > b.x - a.x - 2 * pad) tp.x = b.x - pad - tw;  // keep the end of a long text in view
        dl->AddText(f, px, tp, rgba({0.08f, 0.08f, 0.1f, 1}, alpha), in->text.c_str(), nullptr, 0, &clip);
        // The caret shows for the first 0.6 of each second.
        if (focused && std::fmod(ImGui::GetTime(), 1.0) < 0.6) {
            float cx = tp.x + tw + 1.5f * s;
            dl->AddLine({cx, tp.y}, {cx, tp.y + px}, IM_COL32(20, 20, 25, 255), 1.5f * s);
        }
    }

    if (auto* t = live<Text>(o)) {
        if (!t->text.empty() && t->color.a > 0) {
            Color c = t->color;
            if (button && !button_on) c.a *= 0.55f;
            draw_text(dl, r, t->text, static_cast<float>(t->font_size), rgba(c), static_cast<int>(t->alignment));
        }
    }
    // Recorded after everything is drawn, with the same rect, so targets_ keeps the drawing order
    // that handler_at() relies on.
    if (target) next_targets_.push_back({o.ref(), r});
}

void UiLayer::draw_text(ImDrawList* dl, const CanvasRect& r, const std::string& text, float ref_size, unsigned col,
                        int align) {
    float px = std::max(1.0f, ref_size) * fit_.scale;
    ImFont* f = fonts_.for_pixels(px);
    float scale = px / f->FontSize;
    float left = wx(r.x0), right = wx(r.x1), top = wy(r.y1), bottom = wy(r.y0);
    float width = std::max(right - left, px);  // a rect narrower than a letter still shows it

    // Each line is a pair of pointers into text, so the list has meaning only within this call.
    lines_.clear();
    const char* s = text.c_str();
    const char* end = s + text.size();
    while (s <= end) {
        const char* eol = std::find(s, end, '\n');
        const char* p = s;
        // Keeps blank lines. As the outer loop also runs with s at the end, a trailing newline
        // adds an empty line, which counts in the height.
        if (p == eol) lines_.push_back({p, p});
        while (p < eol) {
            const char* brk = f->CalcWordWrapPositionA(scale, p, eol, width);
            // Not even one letter fits: take one whole character anyway, or the loop would never
            // advance.
            if (brk == p) {
                unsigned int ch;
                brk = p + utf8_next(p, eol, ch);
            }
            const char* e = brk;
            while (e > p && e[-1] == ' ') --e;
            lines_.push_back({p, e});
            p = brk;
            while (p < eol && *p == ' ') ++p;
        }
        s = eol + 1;
    }

    // For example 5 gives column 2 and row 1: right-aligned, in the middle row.
    int h = align % 3, v = align / 3;  // TextAlign: rows upper, middle, lower; columns left, center, right
    float line_h = px * 1.15f;
    // The gap below the last line is left out so that centring is exact: three lines at 20 pixels
    // take 3 * 23 - 3 = 66.
    float total = line_h * static_cast<float>(lines_.size()) - (line_h - px);
    float y = v == 0 ? top : v == 1 ? (top + bottom - total) * 0.5f : bottom - total;
    for (auto [b, e] : lines_) {
        float w = f->CalcTextSizeA(px, FLT_MAX, 0, b, e).x;
        float x = h == 0 ? left : h == 1 ? (left + right - w) * 0.5f : right - w;
        dl->AddText(f, px, {std::round(x), std::round(y)}, col, b, e);
        y += line_h;
    }
}

void UiLayer::draw_icon(ImDrawList* dl, const std::string& icon, const CanvasRect& r, unsigned col) {
    // Symbols keep to a square of 72% of the shorter side, so they are not stretched in a long
    // rect.
    float side = std::min(r.width(), r.height()) * fit_.scale * 0.72f;
    ImVec2 c{wx((r.x0 + r.x1) * 0.5f), wy((r.y0 + r.y1) * 0.5f)};
    float h = side * 0.5f;
    float lw = std::max(1.5f, side * 0.09f);
    float hx = h, hy = h;
    if (icon == "gun" || icon.starts_with("gun_g")) {
        // Guns are long: they take the width of a wide rect.
        hx = std::min(r.width() * 0.45f, r.height() * 1.3f) * fit_.scale;
        // Half-sizes: a rect of 200 by 60 gives min(90, 78) = 78 for hx and 39 for hy, before the
        // window scale.
        hy = hx * 0.5f;
    }
    auto P = [&](float x, float y) { return ImVec2{c.x + x * hx, c.y - y * hy}; };  // icon space: -1..1, y up
    if (icon == "play") {
        dl->AddTriangleFilled(P(-0.6f, -0.8f), P(0.8f, 0), P(-0.6f, 0.8f), col);
    } else if (icon == "pause") {
        dl->AddRectFilled(P(-0.6f, 0.8f), P(-0.15f, -0.8f), col);
        dl->AddRectFilled(P(0.15f, 0.8f), P(0.6f, -0.8f), col);
    } else if (icon == "back" || icon == "arrow_left" || icon == "next" || icon == "arrow_right") {
        float d = icon == "back" || icon == "arrow_left" ? -1.0f : 1.0f;
        // d flips x and y together, which turns the arrowhead by half a circle and keeps the order
        // of its corners the same way round.
        dl->AddTriangleFilled(P(d * 0.9f, 0), P(d * 0.1f, 0.75f * d), P(d * 0.1f, -0.75f * d), col);
        dl->AddRectFilled(P(d > 0 ? -0.8f : 0.15f, 0.28f), P(d > 0 ? -0.15f : 0.8f, -0.28f), col);
    } else if (icon == "home") {
        dl->AddTriangleFilled(P(-0.95f, 0.05f), P(0, 0.9f), P(0.95f, 0.05f), col);
        dl->AddRectFilled(P(-0.65f, 0.1f), P(0.65f, -0.85f), col);
    } else if (icon == "restart" || icon == "retry") {
        dl->PathArcTo(c, h * 0.7f, -0.6f, 4.2f, 24);
        dl->PathStroke(col, 0, lw);
        // The arrowhead sits on the start of the arc, so its angle and radius must match those
        // given to PathArcTo().
        ImVec2 e{c.x + std::cos(-0.6f) * h * 0.7f, c.y + std::sin(-0.6f) * h * 0.7f};
        dl->AddTriangleFilled({e.x - h * 0.35f, e.y}, {e.x + h * 0.35f, e.y}, {e.x, e.y + h * 0.4f}, col);
    } else if (icon == "settings" || icon == "gear") {
        for (int i = 0; i < 8; ++i) {
            float an = static_cast<float>(i) * k_pi / 4;
            dl->AddLine(P(std::cos(an) * 0.45f, std::sin(an) * 0.45f), P(std::cos(an) * 0.95f, std::sin(an) * 0.95f), col,
                        side * 0.2f);
        }
        dl->AddCircleFilled(c, h * 0.68f, col);
        dl->AddCircleFilled(c, h * 0.28f, IM_COL32(0, 0, 0, 160));
    } else if (icon == "sound" || icon == "sound_on" || icon == "mute" || icon == "sound_off" || icon == "music") {
        ImVec2 poly[] = {P(-0.9f, 0.3f), P(-0.45f, 0.3f), P(0.1f, 0.8f), P(0.1f, -0.8f), P(-0.45f, -0.3f), P(-0.9f, -0.3f)};
        dl->AddConvexPolyFilled(poly, 6, col);
        if (icon == "mute" || icon == "sound_off") {
            dl->AddLine(P(0.35f, 0.35f), P(0.9f, -0.35f), col, lw);
            dl->AddLine(P(0.35f, -0.35f), P(0.9f, 0.35f), col, lw);
        } else {
            for (float rr : {0.45f, 0.8f}) {
                dl->PathArcTo(P(0.05f, 0), h * rr, -0.8f, 0.8f, 12);
                dl->PathStroke(col, 0, lw * 0.8f);
            }
        }
    } else if (icon == "lock" || icon == "unlock") {
        dl->AddRectFilled(P(-0.7f, 0.1f), P(0.7f, -0.9f), col, side * 0.06f);
        float open = icon == "unlock" ? 0.35f : 0;
        // Arc angles follow the window, where y runs down, so pi to 2 pi is the upper half. The
        // radius of 0.42 matches the two legs below; open moves the whole shackle sideways.
        dl->PathArcTo(P(open, 0.35f), h * 0.42f, k_pi, 2 * k_pi, 16);
        dl->PathStroke(col, 0, lw);
        dl->AddLine(P(-0.42f + open, 0.35f), P(-0.42f + open, 0.1f), col, lw);
        dl->AddLine(P(0.42f + open, 0.35f), P(0.42f + open, 0.1f), col, lw);
    } else if (icon == "check") {
        dl->AddLine(P(-0.75f, 0), P(-0.2f, -0.6f), col, lw * 1.5f);
        dl->AddLine(P(-0.2f, -0.6f), P(0.8f, 0.7f), col, lw * 1.5f);
    } else if (icon == "close" || icon == "cross") {
        dl->AddLine(P(-0.7f, 0.7f), P(0.7f, -0.7f), col, lw * 1.5f);
        dl->AddLine(P(-0.7f, -0.7f), P(0.7f, 0.7f), col, lw * 1.5f);
    } else if (icon == "heart") {
        dl->AddCircleFilled(P(-0.42f, 0.3f), h * 0.47f, col);
        dl->AddCircleFilled(P(0.42f, 0.3f), h * 0.47f, col);
        dl->AddTriangleFilled(P(-0.86f, 0.12f), P(0.86f, 0.12f), P(0, -0.85f), col);
    } else if (icon == "plus" || icon == "health") {
        dl->AddRectFilled(P(-0.28f, 0.85f), P(0.28f, -0.85f), col);
        dl->AddRectFilled(P(-0.85f, 0.28f), P(0.85f, -0.28f), col);
    } else if (icon == "minus") {
        dl->AddRectFilled(P(-0.85f, 0.2f), P(0.85f, -0.2f), col);
    } else if (icon == "menu") {
        for (float y : {0.6f, 0.0f, -0.6f}) dl->AddRectFilled(P(-0.85f, y + 0.13f), P(0.85f, y - 0.13f), col, side * 0.05f);
    } else if (icon == "star") {
        ImVec2 pts[10];
        for (int i = 0; i < 10; ++i) {
            // Starts at the top and goes round in steps of 36 degrees, tips at even indices and
            // notches at odd ones.
            float an = k_pi / 2 + static_cast<float>(i) * k_pi / 5;
            float rr = i % 2 ? 0.42f : 1.0f;
            pts[i] = P(std::cos(an) * rr, std::sin(an) * rr);
        }
        // A star is not convex, so it is filled in parts: one triangle per tip with its two
        // neighbouring notches (9, 0, 1 for the first), then the pentagon between the notches.
        for (int i = 0; i < 10; i += 2) dl->AddTriangleFilled(pts[(i + 9) % 10], pts[i], pts[i + 1], col);
        ImVec2 inner[5] = {pts[1], pts[3], pts[5], pts[7], pts[9]};
        dl->AddConvexPolyFilled(inner, 5, col);
    } else if (icon == "coin") {
        dl->AddCircleFilled(c, h * 0.95f, col);
        dl->AddCircle(c, h * 0.62f, IM_COL32(0, 0, 0, 120), 0, lw * 0.8f);
    } else if (icon == "gun" || icon.starts_with("gun_g")) {
        // The store's guns are pictures of the models the player holds; the outlines stand in
        // for them only where the content has no models.
        char which = icon == "gun" ? '1' : icon.back();
        if (const ModelIcon* m = model_icon(store_gun_model(which))) draw_model_icon(dl, *m, c, hx, hy, col);
        else draw_gun(dl, which, P, col, std::max(1.5f, hy * 0.08f));
    } else if (icon == "ammo") {
        for (float x : {-0.55f, 0.0f, 0.55f}) {
            dl->AddRectFilled(P(x - 0.17f, 0.3f), P(x + 0.17f, -0.85f), col);
            dl->AddTriangleFilled(P(x - 0.17f, 0.3f), P(x, 0.85f), P(x + 0.17f, 0.3f), col);
        }
    } else if (icon == "grenade") {
        dl->AddCircleFilled(P(0, -0.2f), h * 0.68f, col);
        dl->AddRectFilled(P(-0.25f, 0.75f), P(0.25f, 0.4f), col);
        dl->AddLine(P(0.25f, 0.65f), P(0.7f, 0.8f), col, lw);
    } else if (icon == "crosshair") {
        dl->AddCircle(c, h * 0.6f, col, 0, lw);
        dl->AddLine(P(0, 1), P(0, 0.3f), col, lw);
        dl->AddLine(P(0, -1), P(0, -0.3f), col, lw);
        dl->AddLine(P(1, 0), P(0.3f, 0), col, lw);
        dl->AddLine(P(-1, 0), P(-0.3f, 0), col, lw);
    } else if (icon == "video") {
        dl->AddRectFilled(P(-0.95f, 0.6f), P(0.95f, -0.6f), col, side * 0.08f);
        dl->AddTriangleFilled(P(-0.25f, 0.35f), P(0.4f, 0), P(-0.25f, -0.35f), IM_COL32(0, 0, 0, 170));
    } else if (icon == "info") {
        dl->AddCircle(c, h * 0.9f, col, 0, lw);
        dl->AddCircleFilled(P(0, 0.45f), h * 0.12f, col);
        dl->AddRectFilled(P(-0.1f, 0.2f), P(0.1f, -0.55f), col);
    } else if (icon == "trophy") {
        dl->AddRectFilled(P(-0.6f, 0.85f), P(0.6f, 0.2f), col, side * 0.1f, ImDrawFlags_RoundCornersBottom);
        dl->AddRectFilled(P(-0.12f, 0.2f), P(0.12f, -0.5f), col);
        dl->AddRectFilled(P(-0.5f, -0.5f), P(0.5f, -0.8f), col);
    } else if (unknown_icons_.insert(icon).second) {
        // The insert succeeds only for a new name, so an unknown icon is logged once rather than
        // every frame.
        log_warn("unknown UI icon \"" + icon + "\"");
    }
}

}  // namespace rb::desktop
