/*
 * Draws immediate-mode labels, boxes and buttons into a single ImGui window that covers the
 * screen. A frame runs begin_frame, then any number of drawing calls, then end_frame, inside a
 * running ImGui frame. Each drawing call goes through open(), so a frame that draws nothing never
 * creates the window.
 */
#include "app/desktop/ImGuiGui.h"

#include <cfloat>
#include <imgui.h>
#include <string>

namespace rb::desktop {

namespace {
ImU32 to_col(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32({clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), clampf(c.a, 0, 1)});
}
}  // namespace

void ImGuiGui::begin_frame() {
    // Numbering restarts each frame so that a button gets the same id as last time. ImGui matches
    // a press to its release by that id, so the order of button calls has to hold steady between
    // the two.
    next_id_ = 0;
    open_ = false;
}

void ImGuiGui::open() {
    if (open_) return;
    open_ = true;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({static_cast<float>(width_), static_cast<float>(height_)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##on_gui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse);
    // Begin has already read both values; popping now keeps them from leaking into other windows
    // and balances the pushes.
    ImGui::PopStyleVar(2);
}

void ImGuiGui::end_frame() {
    if (!open_) {
        // No window means no button, so last frame's claim on the pointer must not linger.
        wants_pointer_ = false;
        return;
    }
    // The active test keeps the claim while a button is held and the pointer has slid off it.
    wants_pointer_ = ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive();
    ImGui::End();
    open_ = false;
}

void ImGuiGui::label(const GuiRect& r, std::string_view text) { styled_label(r, text, GuiStyle{}); }

void ImGuiGui::styled_label(const GuiRect& r, std::string_view text, const GuiStyle& style) {
    open();
    float px = style.font_size > 0 ? static_cast<float>(style.font_size) : fonts_.gui()->FontSize;
    ImFont* f = fonts_.for_pixels(px);
    const char* b = text.data();
    const char* e = b + text.size();
    // A wrap width of 0 turns wrapping off, so a rect without a width gives one unbroken line.
    ImVec2 size = f->CalcTextSizeA(px, FLT_MAX, r.w > 0 ? r.w : 0, b, e);
    ImVec2 pos{r.x, r.y};
    if (style.centered) pos = {r.x + (r.w - size.x) * 0.5f, r.y + (r.h - size.y) * 0.5f};
    ImVec4 clip{r.x, r.y, r.x + r.w, r.y + r.h};
    // Clipped only when the rect has both a width and a height; otherwise the clip area would be
    // empty and hide the text.
    ImGui::GetWindowDrawList()->AddText(f, px, pos, to_col(style.color), b, e, r.w > 0 ? r.w : 0,
                                        r.w > 0 && r.h > 0 ? &clip : nullptr);
}

void ImGuiGui::box(const GuiRect& r, std::string_view text) {
    open();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(20, 22, 26, 190), 4);
    dl->AddRect({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(200, 205, 215, 120), 4);
    if (text.empty()) return;
    ImFont* f = fonts_.gui();
    float px = f->FontSize;
    ImVec2 size = f->CalcTextSizeA(px, FLT_MAX, 0, text.data(), text.data() + text.size());
    dl->AddText(f, px, {r.x + (r.w - size.x) * 0.5f, r.y + 4}, IM_COL32(240, 240, 240, 255), text.data(),
                text.data() + text.size());
}

bool ImGuiGui::button(const GuiRect& r, std::string_view text) {
    open();
    // Identical captions are separate buttons: the id is the call's place in the frame.
    ImGui::PushID(next_id_++);
    ImGui::SetCursorScreenPos({r.x, r.y});
    // A string_view need not end in a null, which ImGui::Button relies on, hence the copy.
    std::string caption(text);
    bool clicked = ImGui::Button(caption.c_str(), {r.w, r.h});
    ImGui::PopID();
    return clicked;
}

}  // namespace rb::desktop
