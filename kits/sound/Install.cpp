#include <filesystem>

#include "kits/registry/KitComponents.h"
#include "kits/sound/Sound.h"

namespace rb {

// Headless runs only record what is played; the desktop program attaches its output later.
void install_sound_kit(const KitSetup& setup) {
    Sound::load_catalogue((std::filesystem::path(setup.content_dir) / "sounds.yaml").string());
    Sound::restore_mute();
    Sound::set_recording(setup.headless);
}

}  // namespace rb
