#pragma once

#include <string>

namespace rb {

struct KitSetup {
    bool headless = true;
    std::string content_dir;
    std::string data_dir;  // may be empty (memory-only store)
};

// Registers every kit's components with the class registry. Safe to call again.
void register_kit_components();

// Sets every kit up for this run and registers their systems with the engine.
void install_kits(const KitSetup& setup);

// One installer per kit, in its own folder.
void install_platform_services(const KitSetup& setup);
void install_physics(const KitSetup& setup);
void install_touch_kit(const KitSetup& setup);
void install_sound_kit(const KitSetup& setup);
void install_loading_kit(const KitSetup& setup);
void install_ads_kit(const KitSetup& setup);
void install_shooter_kit(const KitSetup& setup);
void install_water_kit(const KitSetup& setup);

// One component registrar per kit.
void register_physics_components();
void register_shooter_components();
void register_water_components();

}  // namespace rb
