// Pictures of the story levels for the level selection: each level's ground and everything
// placed on it, seen from straight above and lit by a low sun, drawn from the same terrain
// fields, models and shapes the game draws (the scene is built, not played; the characters
// are left out). A map's scene is built once, the first time one of its levels is asked for,
// and its pictures are kept as textures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/scene/ContentRoot.h"

namespace rb::desktop {

struct Picture {
    int size = 0;               // square, size x size
    std::vector<uint8_t> rgba;  // rows top (north, +Z) first
};

// Draws `level` (a LevelHandler's object in `scene`) from above into a `size` square picture.
// False when it has nothing to draw.
bool draw_level_picture(const Scene& scene, const GameObject& level, int size, Picture& out);

class LevelPictures {
public:
    explicit LevelPictures(const ContentRoot& root) : root_(root) {}
    LevelPictures(const LevelPictures&) = delete;
    LevelPictures& operator=(const LevelPictures&) = delete;
    // The picture of story level `n` (1 to 21) as a GL texture (needs the window's context);
    // 0 when it cannot be made (the reason is logged once).
    unsigned texture(int n);
    // Deletes the textures (while the window's context is still current).
    void release();

private:
    const ContentRoot& root_;
    std::map<int, unsigned> textures_;  // 0: tried, none
};

}  // namespace rb::desktop
