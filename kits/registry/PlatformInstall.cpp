#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "kits/registry/KitComponents.h"

namespace rb {

void install_platform_services(const KitSetup& setup) {
    Platform::set_headless(setup.headless);
    std::vector<LoadError> errors;
    auto settings = load_build_settings(ContentRoot(setup.content_dir), errors);
    for (auto& e : errors) log_error(e.str());
    if (!settings) return;
    // A build may play as another platform (the game has iOS- and Android-only behaviour).
    if (std::string name = settings->get("platform.current"); !name.empty()) Platform::set_current(name);
    Platform::set_settings(std::move(*settings));
}

}  // namespace rb
