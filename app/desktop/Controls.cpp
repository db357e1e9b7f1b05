/*
 * Applies the player's display settings to an SDL window, paces frames to the frame cap, and runs
 * the ImGui screen on which buttons are rebound. The display half remembers the last values it
 * handled, so a call does window work only when a setting has changed. The rebinding half shares
 * one piece of state, the name of the button waiting for an input: drawing the screen sets it, and
 * the next usable press passed to the event handler binds it and clears it.
 */
#include "app/desktop/Controls.h"

#include <imgui.h>

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/PlayerSettings.h"
#include "kits/touch/TouchInput.h"

namespace rb::desktop {

void DisplayFollower::apply(SDL_Window* window, bool fixed_mode, bool fixed_size, bool repeatable) {
    // Read before mode_ is overwritten below, because the resolution step needs it too.
    const bool first = mode_ < 0;
    const int mode = PlayerSettings::get(PlayerSettings::display_mode);
    if (mode != mode_) {
        // A mode fixed for this run wins over the stored setting on the first call only; a later
        // change by the player still applies.
        if (!(first && fixed_mode)) {
            Uint32 flags = mode == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
            SDL_SetWindowFullscreen(window, flags);
            SDL_SetWindowBordered(window, mode == 2 ? SDL_FALSE : SDL_TRUE);
            if (mode == 2) {
                SDL_Rect r;
                if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &r) == 0) {
                    SDL_SetWindowPosition(window, r.x, r.y);
                    SDL_SetWindowSize(window, r.w, r.h);
                }
            }
        }
        // Recorded even when skipped, so the stored mode is not applied on the next call.
        mode_ = mode;
    }
    const int res = PlayerSettings::get(PlayerSettings::resolution);
    if (res != resolution_) {
        const int w = PlayerSettings::width_of(res), h = PlayerSettings::height_of(res);
        // Resolution 0 leaves the window's size alone, and mode 2 keeps the display's bounds set
        // above.
        if (res != 0 && w >= 320 && h >= 240 && mode != 2 && !(first && fixed_size)) {
            SDL_SetWindowSize(window, w, h);
            SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        resolution_ = res;
    }
    const int vsync = repeatable ? 0 : PlayerSettings::get(PlayerSettings::vsync);
    if (vsync != vsync_) {
        // SDL returns 0 when the interval was accepted; any other result falls back to no waiting.
        vsync_on_ = vsync == 1 && SDL_GL_SetSwapInterval(1) == 0;
        if (!vsync_on_) SDL_GL_SetSwapInterval(0);
        if (vsync == 1 && !vsync_on_) log_info("vsync is not available; frames are capped by the frame cap setting");
        // Holds the request, not the outcome, so a refused vsync is logged once instead of on each
        // call.
        vsync_ = vsync;
    }
}

void DisplayFollower::pace(double frame_start, double now) const {
    // Also with vsync on: a display that reports vsync but does not wait (a virtual one)
    // would spin otherwise, and a waiting one at or below the cap never gets here late.
    const int cap = PlayerSettings::get(PlayerSettings::frame_cap);
    if (cap <= 0) return;
    // With a cap of 60, a frame that has used 10 ms sleeps about 6.7 ms; one already past 16.7 ms
    // does not sleep.
    const double left = 1.0 / cap - (now - frame_start);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

namespace {

std::string shown(const std::string& control) {
    if (control.starts_with("key:")) return control.substr(4);
    if (control.starts_with("mouse:")) return "Mouse " + control.substr(6);
    if (control.starts_with("pad:")) return "Pad " + control.substr(4);
    return control;
}

}  // namespace

// Returns true when the event was used up by the rebinding; with no button waiting, every event is
// left to the caller.
bool ControlsScreen::capture(const SDL_Event& e) {
    if (binding_.empty()) return false;
    std::string control;
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (e.key.keysym.sym == SDLK_ESCAPE) {
            binding_.clear();
            message_ = "Not changed.";
            return true;
        }
        const char* n = SDL_GetKeyName(e.key.keysym.sym);
        if (n && *n) control = std::string("key:") + n;
    } else if (e.type == SDL_MOUSEBUTTONDOWN) {
        // SDL numbers mouse buttons from 1, so index 0 is a filler.
        static const char* const names[] = {nullptr, "left", "middle", "right", "x1", "x2"};
        if (e.button.button >= 1 && e.button.button <= 5) control = std::string("mouse:") + names[e.button.button];
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        if (const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
            control = std::string("pad:") + n;
    } else {
        // Releases are swallowed while waiting; other events, such as mouse motion, pass through,
        // and the wait goes on.
        return e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_CONTROLLERBUTTONUP;
    }
    // A press without a usable name is swallowed too, and the button keeps waiting.
    if (control.empty()) return true;
    if (TouchInput::bind_button(binding_, control)) {
        message_ = binding_ + " is now " + shown(control) + (TouchInput::save_bindings() ? "." : " (not saved).");
    }
    // The wait ends even if the binding was refused; the message then stays as it was.
    binding_.clear();
    return true;
}

bool ControlsScreen::draw() {
    if (!TouchInput::controls_shown()) {
        // Closing the screen abandons a pending rebind, so a later key press is not captured.
        binding_.clear();
        return false;
    }
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSize({std::min(760.0f, io.DisplaySize.x - 40), io.DisplaySize.y - 140}, ImGuiCond_Always);
    bool open = true;
    ImGui::Begin("CONTROLS", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
    ImGui::TextWrapped("Click BIND, then press the key, mouse button or pad button for it (Escape: no change).");
    if (ImGui::Button("RESET TO DEFAULTS")) {
        TouchInput::reset_bindings();
        message_ = "The shipped bindings are back.";
    }
    ImGui::SameLine();
    if (ImGui::Button("CLOSE")) open = false;
    if (!message_.empty()) ImGui::TextUnformatted(message_.c_str());
    ImGui::Separator();
    ImGui::BeginChild("bindings");
    if (ImGui::BeginTable("rows", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        for (const auto& [name, controls] : TouchInput::button_bindings()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(name.c_str());
            ImGui::TableNextColumn();
            std::string list;
            for (const std::string& c : controls) list += (list.empty() ? "" : ", ") + shown(c);
            ImGui::TextUnformatted(list.empty() ? "-" : list.c_str());
            auto clash = TouchInput::conflicts(name);
            if (!clash.empty()) {
                std::string also = "shared with";
                for (const std::string& c : clash) also += " " + c;
                ImGui::TextColored({1.0f, 0.65f, 0.2f, 1}, "%s", also.c_str());
            }
            ImGui::TableNextColumn();
            // Each row's button has the same label; the row's name keeps their ImGui ids apart.
            ImGui::PushID(name.c_str());
            if (binding_ == name) ImGui::TextColored({1, 1, 0.3f, 1}, "press...");
            else if (ImGui::SmallButton("BIND")) binding_ = name;
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
    ImGui::End();
    // Acted on after End, so this frame is drawn whole; the next call returns false.
    if (!open) TouchInput::set_controls_shown(false);
    return true;
}

}  // namespace rb::desktop
