#include "engine/core/Engine.h"
#include "kits/loading/LoadingSystem.h"
#include "kits/loading/SceneLoading.h"
#include "kits/registry/KitComponents.h"

namespace rb {

void install_loading_kit(const KitSetup& setup) {
    SceneLoading::set_content(setup.content_dir);
    // Headless frames are not drawn, so only the frame pace matters there; a window must
    // keep drawing while a large scene builds.
    SceneLoading::set_frame_time_budget(setup.headless ? 0.0 : 0.05);
    Engine::get().add_system(&loading_system());
}

}  // namespace rb
