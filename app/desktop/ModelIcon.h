// A model drawn as a flat picture for the UI (the store's guns): its triangles seen from one
// side in a slight three-quarter turn, lit by a fixed light from the upper front, farthest
// first so the nearer faces cover them. Built once per model from the same mesh the game
// draws, so what the store shows is what the player holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

struct ImDrawList;
struct ImVec2;

namespace rb::desktop {

struct ModelIcon {
    struct Tri {
        float x[3], y[3];  // centred on the model; units of the model, y up, its +Z to the right
        float depth;       // away from the viewer is larger
        Color color;       // lit, sRGB
    };
    std::vector<Tri> tris;  // facing the viewer, farthest first
    float width = 0, height = 0;  // of the picture, in the model's units
};

// The side view of `m` (its +Z to the right, its +Y up).
ModelIcon make_model_icon(const ModelMesh& m);
// The icon of the content's model NAME, made on first use and kept; null without that model.
const ModelIcon* model_icon(const std::string& name);
// Draws `icon` fitted into a box of half-size hx by hy around `centre`. `col`'s alpha fades
// it; a black `col` draws the outline only in that colour (a drop shadow).
void draw_model_icon(ImDrawList* dl, const ModelIcon& icon, const ImVec2& centre, float hx, float hy, unsigned col);

}  // namespace rb::desktop
