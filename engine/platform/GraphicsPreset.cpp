#include "engine/platform/GraphicsPreset.h"

#include <string>

#include "engine/prefs/Prefs.h"

namespace rb {

namespace {
std::optional<GraphicsPreset>& run_override() {
    static std::optional<GraphicsPreset> p;
    return p;
}
}  // namespace

GraphicsPreset Graphics::preset() {
    if (run_override()) return *run_override();
    return parse(Prefs::GetString(k_graphics_preset_key, "medium")).value_or(GraphicsPreset::medium);
}

void Graphics::set_preset(GraphicsPreset p) {
    // The player's choice in the settings ends the run's override, or the button would seem
    // to do nothing for the rest of a run started with --graphics.
    run_override().reset();
    if (Prefs::GetString(k_graphics_preset_key) != name(p)) Prefs::SetString(k_graphics_preset_key, name(p));
}

void Graphics::set_run_override(std::optional<GraphicsPreset> p) { run_override() = p; }

const char* Graphics::name(GraphicsPreset p) {
    switch (p) {
        case GraphicsPreset::low: return "low";
        case GraphicsPreset::high: return "high";
        case GraphicsPreset::medium: break;
    }
    return "medium";
}

std::optional<GraphicsPreset> Graphics::parse(std::string_view n) {
    for (GraphicsPreset p : {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high})
        if (n == name(p)) return p;
    return std::nullopt;
}

}  // namespace rb
