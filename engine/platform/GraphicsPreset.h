// The picture quality the player chose: low, medium or high. Kept in the player's store
// under `k_graphics_preset_key` as the preset's name; the renderer reads it every frame, so
// a change in the settings shows at once.
//
//   low     per-vertex light, no shadows, plain surfaces: holds 60 fps on a software renderer
//   medium  sun shadows (one fitted map), per-pixel fog and sky haze, surface detail
//   high    a sharper, softer-edged shadow map over a wider area, stronger surface detail
#pragma once

#include <optional>
#include <string_view>

namespace rb {

enum class GraphicsPreset { low, medium, high };

inline constexpr const char* k_graphics_preset_key = "rb.graphics.preset";

struct Graphics {
    // The stored choice; medium when nothing (or something unreadable) is stored. A run
    // override (the --graphics option) wins over the store without being written to it,
    // until the player chooses a preset in the settings.
    static GraphicsPreset preset();
    static void set_preset(GraphicsPreset p);  // stores it and ends the run's override
    static void set_run_override(std::optional<GraphicsPreset> p);

    static const char* name(GraphicsPreset p);                 // "low", "medium", "high"
    static std::optional<GraphicsPreset> parse(std::string_view name);
};

}  // namespace rb
