// Pictures of the story levels for the level selection: each level's ground and everything
// placed on it, seen from straight above and lit by a low sun, drawn from the same terrain
// fields, models and shapes the game draws (the scene is built, not played; the characters
// are left out). Each level's picture is made from its map's scene built with that level
// alone, and kept as a texture. A picture asked for is made in the frames that follow (`make`,
// a few milliseconds a frame), so that opening a map's level list never stalls the window:
// its buttons show their pictures as they are made. Nothing is made that is not asked for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/scene/ContentRoot.h"
#include "engine/scene/SceneFile.h"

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
    explicit LevelPictures(const ContentRoot& root);
    ~LevelPictures();
    LevelPictures(const LevelPictures&) = delete;
    LevelPictures& operator=(const LevelPictures&) = delete;
    // The picture of story level `n` (1 to 21) as a GL texture (needs the window's context);
    // 0 until it has been made (asking is what gets it made) or when it cannot be made (the
    // reason is logged once).
    unsigned texture(int n);
    // Goes on making the pictures asked for, for about `budget_ms` (at least one step of work,
    // so that it always advances; none when nothing is asked for). True when none is left.
    bool make(double budget_ms);
    // Deletes the textures (while the window's context is still current).
    void release();

private:
    // One level's picture being made: its map's scene built with that level alone, then drawn.
    struct Job {
        int level = 0;
        std::string scene_name;
        std::unique_ptr<SceneBuild> build;
        std::unique_ptr<Scene> scene;
    };
    static std::string scene_of(int n);  // from the build settings; "" where none is named
    bool begin_job();  // false: nothing left to make
    bool step_job();   // one piece of the job's work; false when the job is done

    const ContentRoot& root_;
    std::set<int> asked_;  // asked for by texture(), not made yet
    std::unique_ptr<Job> job_;
    double build_ms_ = 0, draw_ms_ = 0, longest_ms_ = 0;  // longest: one piece of work
    int made_ = 0;
    std::map<int, unsigned> textures_;  // 0: tried, none
};

}  // namespace rb::desktop
