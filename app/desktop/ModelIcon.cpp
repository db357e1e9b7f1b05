#include "app/desktop/ModelIcon.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <unordered_map>

#include "engine/scene/Models.h"

namespace rb::desktop {

ModelIcon make_model_icon(const ModelMesh& m) {
    ModelIcon icon;
    // Seen from the model's right side, turned a little toward its front and from above, so
    // the tops and near sides of its parts show as well as the profile.
    // The viewer looks along +Z, as the game's cameras do: +X is right on the picture, +Y up.
    const Quat view = Quat::euler({-14, 0, 0}) * Quat::euler({0, 100, 0});
    const Vec3 light = Vec3{-0.35f, 0.8f, -0.5f}.normalized();  // upper left, from the viewer's side
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (size_t t = 0; t < m.triangle_count() && t * 3 + 2 < m.corners.size(); ++t) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = view * m.corners[t * 3 + static_cast<size_t>(k)];
        Vec3 n = -cross(p[1] - p[0], p[2] - p[0]);
        if (n.length_sq() < 1e-20f) continue;
        n = n.normalized();
        if (n.z >= 0) continue;  // faces away
        float lit = 0.42f + 0.58f * std::max(0.0f, dot(n, light));
        const Color& c = m.colors[t];
        ModelIcon::Tri tri{{p[0].x, p[1].x, p[2].x}, {p[0].y, p[1].y, p[2].y}, (p[0].z + p[1].z + p[2].z) / 3,
                           {std::min(1.0f, c.r * lit), std::min(1.0f, c.g * lit), std::min(1.0f, c.b * lit), 1}};
        for (int k = 0; k < 3; ++k) {
            x0 = std::min(x0, tri.x[k]), x1 = std::max(x1, tri.x[k]);
            y0 = std::min(y0, tri.y[k]), y1 = std::max(y1, tri.y[k]);
        }
        icon.tris.push_back(tri);
    }
    if (icon.tris.empty()) return icon;
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    for (auto& t : icon.tris)
        for (int k = 0; k < 3; ++k) t.x[k] -= cx, t.y[k] -= cy;
    icon.width = x1 - x0;
    icon.height = y1 - y0;
    std::stable_sort(icon.tris.begin(), icon.tris.end(), [](const auto& a, const auto& b) { return a.depth > b.depth; });
    return icon;
}

const ModelIcon* model_icon(const std::string& name) {
    static std::unordered_map<std::string, std::unique_ptr<ModelIcon>> made;
    auto it = made.find(name);
    if (it == made.end()) {
        auto m = find_model(name);
        std::unique_ptr<ModelIcon> icon;
        if (m) icon = std::make_unique<ModelIcon>(make_model_icon(*m));
        if (icon && icon->tris.empty()) icon.reset();
        it = made.emplace(name, std::move(icon)).first;
    }
    return it->second.get();
}

void draw_model_icon(ImDrawList* dl, const ModelIcon& icon, const ImVec2& centre, float hx, float hy, unsigned col) {
    if (icon.tris.empty() || icon.width <= 0 || icon.height <= 0) return;
    float s = std::min(2 * hx / icon.width, 2 * hy / icon.height);
    float alpha = static_cast<float>((col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
    bool shadow = (col & ~IM_COL32_A_MASK) == 0;
    // Edges of neighbouring faces meet exactly: their own anti-aliased fringes would show as seams.
    ImDrawListFlags flags = dl->Flags;
    dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (const auto& t : icon.tris) {
        ImU32 c = shadow ? col : ImGui::ColorConvertFloat4ToU32({t.color.r, t.color.g, t.color.b, alpha});
        dl->AddTriangleFilled({centre.x + t.x[0] * s, centre.y - t.y[0] * s}, {centre.x + t.x[1] * s, centre.y - t.y[1] * s},
                              {centre.x + t.x[2] * s, centre.y - t.y[2] * s}, c);
    }
    dl->Flags = flags;
}

}  // namespace rb::desktop
