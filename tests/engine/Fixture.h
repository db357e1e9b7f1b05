// A fresh engine, clock and log for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/scene/SceneFile.h"

namespace rb::test {

// The engine, clock and log are shared by the whole process, so state left by one test would reach
// the next. A derived fixture that overrides SetUp() or TearDown() has to call these too.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::get().reset();
        Time::reset();
        Log::clear();
        Log::set_echo(false);
        register_engine_components();
    }
    void TearDown() override { Engine::get().reset(); }

    // The reference holds only until another scene is set.
    Scene& new_scene(const std::string& name = "Test") {
        Engine::get().set_scene(std::make_unique<Scene>(name));
        return *Engine::get().scene();
    }
    // Fixed steps, independent of real time: frames(60) is one second.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::get().step(1.0 / 60.0);
    }
    static bool logged(const std::string& part) {
        for (auto& l : Log::lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace rb::test
