#include <filesystem>

#include "engine/core/Engine.h"
#include "kits/registry/KitComponents.h"
#include "kits/touch/MenuNav.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

// Input is settled before anything else in the frame, so every component sees the same state;
// the menus take their keys and pad buttons right after.
class TouchSystem : public System {
public:
    void begin_frame() override {
        TouchInput::begin_frame();
        MenuNav::begin_frame();
    }
};

}  // namespace

void install_touch_kit(const KitSetup& setup) {
    static TouchSystem system;
    Engine::get().add_system(&system);
    // The player's own bindings live beside the store and replace the shipped ones by name.
    std::string user;
    if (!setup.data_dir.empty()) user = (std::filesystem::path(setup.data_dir) / "rig.yaml").string();
    TouchInput::load_rig((std::filesystem::path(setup.content_dir) / "rig.yaml").string(), user);
}

}  // namespace rb
