// The UI typeface, baked into Dear ImGui's font atlas at a few sizes; text is drawn from the
// nearest larger size scaled down, so it stays crisp at any window size.
#pragma once

#include <array>

struct ImFont;

namespace rb::desktop {

class Fonts {
public:
    // Adds the faces to ImGui's atlas (before the renderer back end builds its texture).
    // Without the system font it falls back to ImGui's built-in one, with a warning.
    void load();
    ImFont* for_pixels(float px) const;
    ImFont* gui() const { return faces_[1]; }      // on_gui text
    ImFont* largest() const { return faces_.back(); }

private:
    static constexpr std::array<float, 6> k_sizes{13, 18, 26, 38, 56, 84};
    std::array<ImFont*, k_sizes.size()> faces_{};
};

}  // namespace rb::desktop
