// What the shooter-kit benchmarks share: a fresh engine with physics and the shooter kit on the
// built-in content, and a scene of theirs built from YAML text and made the running one.
#pragma once

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneFile.h"
#include "kits/registry/KitComponents.h"

namespace rb::bench {

inline void start_shooter_kit(const char* content_dir) {
    Log::set_echo(false);
    Engine::get().reset();
    Time::reset();
    Physics::reset();
    register_engine_components();
    register_kit_components();
    KitSetup setup;
    setup.content_dir = content_dir;
    install_physics(setup);
    install_shooter_kit(setup);
}

// False when the scene has faults.
inline bool run_scene(const char* content_dir, const std::string& name, const std::string& yaml) {
    SceneBuild build(ContentRoot(content_dir), name, yaml, name + ".yaml");
    while (!build.step(1 << 20)) {
    }
    auto scene = build.take();
    if (!scene) return false;
    Engine::get().set_scene(std::move(scene));
    return true;
}

}  // namespace rb::bench
