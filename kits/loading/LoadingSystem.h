// The frame hook of the scene-loading facility (registered by install_loading_kit).
#pragma once

#include "engine/core/Engine.h"

namespace rb {

class LoadingSystem : public System {
public:
    void end_frame() override;
    void scene_started(Scene& scene) override;
};

LoadingSystem& loading_system();

}  // namespace rb
