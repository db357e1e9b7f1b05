/*
 * Turns the player's state and the shooter kit's feedback records into shapes on an ImGui draw
 * list. player_of finds the player, view_of reduces it to a small View, and tint_of works out the
 * full-view tints from that and the feedback; draw puts the layers down back to front. The first
 * three are static and keep nothing, so a renderer can ask for the tints itself and then call draw
 * with `tinted` set. The only state kept between calls is the tinted area of the last draw.
 */
#include "app/desktop/Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/scene/SceneComponents.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace rb::desktop {

namespace {

ImU32 rgba(float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<int>(std::lround(clampf(v, 0, 1) * 255)); };
    return IM_COL32(c(r), c(g), c(b), c(a));
}

// A sniper's zoom: narrow enough that the scope, not a crosshair, does the aiming.
constexpr float k_scope_fov = 30;

}  // namespace

Hud::View Hud::view_of(const FpsPlayer* p, float fov_deg, float height) {
    View v;
    // The default View has `playing` false, which is what callers test before drawing anything
    // tied to a live player.
    if (!p || !p->is_active_and_enabled() || p->dead || p->menu_open) return v;
    v.playing = true;
    v.health = std::max(p->hit_points, 0.0f);
    // At least 1, since callers divide by it.
    v.max_health = std::max(p->max_hit_points, 1.0f);
    const WeaponInventory* inv = p->inventory();
    const Weapon* w = inv ? inv->current_weapon() : nullptr;
    bool scoped = w && w->kind == WeaponKind::gun && p->aiming() && w->zoom_fov > 0 && w->zoom_fov <= k_scope_fov;
    v.crosshair = !p->aiming() && !scoped;
    float spread = w && w->kind == WeaponKind::gun ? w->spread : 1.0f;
    float half = std::tan(clampf(fov_deg, 1, 179) * 0.5f * k_deg2rad);
    // Projects the spread angle to pixels as the camera would. At 1 degree of spread, a 60 degree
    // view and 720 pixels: 0.01746 / 0.5774 * 360 is about 11. The floor of 4 keeps the ticks
    // apart for a very accurate gun.
    v.gap = std::max(4.0f, std::tan(spread * k_deg2rad) / half * height * 0.5f);
    return v;
}

const FpsPlayer* Hud::player_of(const Scene& scene) {
    const GameObject* layers = scene.find_path("/HUD/hudconvas");
    // Only a hidden object suppresses the HUD; a scene without that path still gets one.
    if (layers && !layers->active_in_hierarchy()) return nullptr;
    GameObject* po = scene.find_with_tag("Player");
    return po ? po->get_component<FpsPlayer>() : nullptr;
}

Hud::Tint Hud::tint_of(const Scene* scene, float now) {
    Tint t;
    if (!scene) return t;
    const FeedbackState& fb = Feedback::state();
    // The white-out of a near explosion, over everything of the view.
    if (float f = fb.flash_strength * Feedback::fade(fb.flash_born, 0.4f, now); f > 0.01f) t.flash[3] = f * f;
    // The field of view and height only affect the crosshair gap, which is not used here, so fixed
    // values do.
    View v = view_of(player_of(*scene), 60, 720);
    if (!v.playing) return t;
    // Low health: red edges, pulsing faster as it falls; a hit flashes them briefly.
    float frac = v.health / v.max_health;
    float hurt = 0;
    // The strongest recent hit counts, not the sum, so many small hits do not pile up into a solid
    // red edge.
    for (const DamageMark& m : fb.marks) hurt = std::max(hurt, m.strength * Feedback::fade(m.born, 0.5f, now));
    // Runs from 0 at 35% health to 1 at none. At 17.5% it is 0.5, so the pulse below turns at 7
    // radians a second and swings between 0.175 and 0.375.
    float low = frac < 0.35f ? (0.35f - frac) / 0.35f : 0.0f;
    float vignette = std::max(low * (0.55f + 0.2f * std::sin(now * (4 + 6 * low))), hurt * 0.5f);
    if (vignette > 0.01f) t.edge[3] = std::min(vignette, 1.0f);
    return t;
}

void Hud::draw(ImDrawList* dl, const Scene* scene, float width, float height, ImFont* font, bool tinted) {
    // Reset ahead of the early return, so last_tinted never reports an older draw.
    tinted_ = 0;
    if (!scene || width <= 0 || height <= 0) return;
    const FpsPlayer* p = player_of(*scene);
    const Camera* cam = Camera::current(*scene);
    View v = view_of(p, cam ? cam->field_of_view : 60, height);
    const float now = static_cast<float>(Time::unscaled_time());
    const FeedbackState& fb = Feedback::state();
    const ImVec2 c{width * 0.5f, height * 0.5f};
    // Sizes are given for a 720 pixel high window and scale with it, but not below 0.6, so small
    // windows stay readable.
    const float ui = std::max(0.6f, height / 720.0f);

    if (!tinted) {
        const Tint t = tint_of(scene, now);
        if (t.flash[3] > 0) {
            dl->AddRectFilled({0, 0}, {width, height}, rgba(t.flash[0], t.flash[1], t.flash[2], t.flash[3]));
            tinted_ += 1;
        }
        if (t.edge[3] > 0) {
            ImU32 edge = rgba(t.edge[0], t.edge[1], t.edge[2], t.edge[3]), clear = rgba(t.edge[0], t.edge[1], t.edge[2], 0);
            float bw = width * t.edge_band[0], bh = height * t.edge_band[1];
            // ImGui takes the corner colours clockwise from the upper left, so each band has
            // `edge` on its outer side and `clear` on its inner one. The bands overlap in the
            // window's corners, which blend twice.
            dl->AddRectFilledMultiColor({0, 0}, {bw, height}, edge, clear, clear, edge);
            dl->AddRectFilledMultiColor({width - bw, 0}, {width, height}, clear, edge, edge, clear);
            dl->AddRectFilledMultiColor({0, 0}, {width, bh}, edge, edge, clear, clear);
            dl->AddRectFilledMultiColor({0, height - bh}, {width, height}, clear, clear, edge, edge);
            // Two side bands and two level ones, as shares of the window: 2 * (0.22 + 0.25) = 0.94
            // with the default widths.
            tinted_ += 2 * (t.edge_band[0] + t.edge_band[1]);
        }
    }
    if (!v.playing) return;
    const float frac = v.health / v.max_health;

    // Damage direction: an arc on a ring around the centre, toward the attacker.
    for (const DamageMark& m : fb.marks) {
        float f = Feedback::fade(m.born, Feedback::k_damage_mark_life, now);
        if (f <= 0) continue;
        float b = Feedback::bearing(m) * k_deg2rad;  // clockwise from up on screen
        float r = 130 * ui;
        // ImGui measures angles from +X, growing clockwise on screen, while the bearing starts at
        // up; hence the quarter turn. Bearing 0 centres the arc on -pi/2, the top of the ring. The
        // arc reaches 0.32 radians, about 18 degrees, to either side.
        float a0 = b - 0.32f - k_pi * 0.5f, a1 = b + 0.32f - k_pi * 0.5f;
        dl->PathArcTo(c, r, a0, a1, 16);
        dl->PathStroke(rgba(0.9f, 0.08f, 0.05f, std::min(1.0f, f * 1.4f) * (0.5f + 0.5f * m.strength)), 0, 9 * ui);
        // Sine for x and minus cosine for y place a bearing directly, as screen y grows downwards:
        // 90 degrees points right.
        ImVec2 tip{c.x + std::sin(b) * (r + 16 * ui), c.y - std::cos(b) * (r + 16 * ui)};
        ImVec2 l{c.x + std::sin(b - 0.08f) * (r + 4 * ui), c.y - std::cos(b - 0.08f) * (r + 4 * ui)};
        ImVec2 rr{c.x + std::sin(b + 0.08f) * (r + 4 * ui), c.y - std::cos(b + 0.08f) * (r + 4 * ui)};
        dl->AddTriangleFilled(tip, l, rr, rgba(0.9f, 0.08f, 0.05f, f));
    }

    // Crosshair: four ticks around a gap that opens with the spread, and a dot.
    if (v.crosshair) {
        // Capped at a fifth of the height so a wild spread cannot push the ticks out of view.
        float g = std::min(v.gap, height * 0.2f), len = 9 * ui, th = 2 * ui;
        ImU32 shade = rgba(0, 0, 0, 0.5f), ink = rgba(1, 1, 1, 0.9f);
        auto tick = [&](ImVec2 a, ImVec2 b) {
            // The dark line goes down first, one pixel off and slightly thicker, so the white tick
            // stays visible against a bright scene.
            dl->AddLine({a.x + 1, a.y + 1}, {b.x + 1, b.y + 1}, shade, th + 1);
            dl->AddLine(a, b, ink, th);
        };
        tick({c.x - g - len, c.y}, {c.x - g, c.y});
        tick({c.x + g, c.y}, {c.x + g + len, c.y});
        tick({c.x, c.y - g - len}, {c.x, c.y - g});
        tick({c.x, c.y + g}, {c.x, c.y + g + len});
        dl->AddCircleFilled(c, 1.6f * ui, ink);
    }

    // Hit marker: an X at the centre; red on the head, larger on a kill.
    if (float f = Feedback::hit_marker(now); f > 0) {
        float in = 6 * ui, out = (fb.hit_kill ? 18 : 13) * ui;
        ImU32 col = fb.hit_head ? rgba(1, 0.15f, 0.1f, f) : rgba(1, 1, 1, f);
        float th = (fb.hit_head ? 3.0f : 2.2f) * ui;
        for (int i = 0; i < 4; ++i) {
            // The two low bits of i pick the signs, giving the four diagonals: 0 is upper left, 1
            // upper right, 2 lower left, 3 lower right.
            float sx = i & 1 ? 1.0f : -1.0f, sy = i & 2 ? 1.0f : -1.0f;
            dl->AddLine({c.x + sx * in, c.y + sy * in}, {c.x + sx * out, c.y + sy * out}, col, th);
        }
    }

    // All that follows needs the font, the health bar included, so without one drawing ends here.
    if (!font) return;
    // Kill feed: the newest line on top, at the right below the HUD's buttons.
    float fs = font->FontSize * 0.8f * ui;
    float y = 150 * ui;
    for (int i = 0; i < FeedbackState::k_kills; ++i) {
        // The lines sit in a ring and the newest is just before next_kill. Adding the size keeps
        // the remainder from going negative: next_kill = 0 and i = 0 lands on the last slot.
        int at = (fb.next_kill - 1 - i + FeedbackState::k_kills) % FeedbackState::k_kills;
        const KillLine& k = fb.kills[static_cast<size_t>(at)];
        float f = Feedback::fade(k.born, Feedback::k_kill_line_life, now);
        // Skipped lines do not advance y, so the visible ones close up.
        if (f <= 0) continue;
        // Opaque until the last quarter of the fade, then it thins out.
        float a = std::min(1.0f, f * 4);
        ImVec2 size = font->CalcTextSizeA(fs, 1e9f, 0, k.text);
        float x = width - 16 * ui - size.x;
        dl->AddRectFilled({x - 8 * ui, y - 3 * ui}, {width - 8 * ui, y + size.y + 3 * ui}, rgba(0, 0, 0, 0.45f * a),
                          4 * ui);
        dl->AddText(font, fs, {x, y}, k.head ? rgba(1, 0.75f, 0.3f, a) : rgba(1, 1, 1, a), k.text);
        y += size.y + 8 * ui;
    }

    // Health bar with its number, bottom centre (clear of the HUD's own texts in the corners).
    float bw = 300 * ui, bh = 18 * ui;
    ImVec2 b0{c.x - bw * 0.5f, height - 34 * ui - bh}, b1{c.x + bw * 0.5f, height - 34 * ui};
    dl->AddRectFilled({b0.x - 2, b0.y - 2}, {b1.x + 2, b1.y + 2}, rgba(0, 0, 0, 0.55f), 4 * ui);
    // Health above the maximum only fills the bar; the number still shows the real value.
    float fill = clampf(frac, 0, 1);
    ImU32 col = frac > 0.5f ? rgba(0.3f, 0.8f, 0.35f, 0.9f) : frac > 0.25f ? rgba(0.9f, 0.7f, 0.2f, 0.9f)
                                                                          : rgba(0.9f, 0.2f, 0.15f, 0.95f);
    if (fill > 0) dl->AddRectFilled(b0, {b0.x + bw * fill, b1.y}, col, 3 * ui);
    char num[16];
    // Rounded up, so 0.4 points left read as 1 rather than 0.
    std::snprintf(num, sizeof num, "%d", static_cast<int>(std::ceil(v.health)));
    float ns = fs;
    ImVec2 size = font->CalcTextSizeA(ns, 1e9f, 0, num);
    dl->AddText(font, ns, {c.x - size.x * 0.5f, b0.y + (bh - size.y) * 0.5f}, rgba(1, 1, 1, 1), num);
}

}  // namespace rb::desktop
