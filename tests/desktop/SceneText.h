// A scene built whole from YAML text, for the desktop tests (the components it names must be
// registered first). Null, with the first error as a test failure, when it does not build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/SceneFile.h"

namespace rb::desktop::test {

inline std::unique_ptr<Scene> build_scene_text(const std::string& name, const std::string& yaml) {
    SceneBuild b(ContentRoot("."), name, yaml, name + ".yaml");
    while (!b.step(1 << 20)) {
    }
    if (!b.ok()) ADD_FAILURE() << (b.errors().empty() ? "" : b.errors()[0].str());
    return b.take();
}

}  // namespace rb::desktop::test
