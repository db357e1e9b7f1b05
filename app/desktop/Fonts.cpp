#include "app/desktop/Fonts.h"

#include <filesystem>
#include <imgui.h>

#include "engine/core/Log.h"

namespace rb::desktop {

namespace {
// DejaVu Sans Condensed (fonts-dejavu-extra, scripts/deps) sets about as wide as the
// common UI faces that scene authors size their rects for; DejaVu Sans (fonts-dejavu-core)
// is the wider fallback.
const char* const k_font_files[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};
}  // namespace

void Fonts::load() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const char* file = nullptr;
    std::error_code ec;
    for (const char* f : k_font_files)
        if (std::filesystem::exists(f, ec)) {
            file = f;
            break;
        }
    if (!file) log_warn("the UI font (DejaVu Sans, packages fonts-dejavu-extra or fonts-dejavu-core) is missing; using a plain built-in font");
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0};
    for (size_t i = 0; i < k_sizes.size(); ++i) {
        ImFontConfig cfg;
        cfg.SizePixels = k_sizes[i];
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        ImFont* f = file ? atlas->AddFontFromFileTTF(file, k_sizes[i], &cfg, ranges) : nullptr;
        if (!f) f = atlas->AddFontDefault(&cfg);
        faces_[i] = f;
    }
    ImGui::GetIO().FontDefault = faces_[1];
}

ImFont* Fonts::for_pixels(float px) const {
    for (size_t i = 0; i < k_sizes.size(); ++i)
        if (k_sizes[i] >= px * 0.95f) return faces_[i];
    return faces_.back();
}

}  // namespace rb::desktop
