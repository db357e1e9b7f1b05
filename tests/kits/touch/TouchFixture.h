// A fresh touch kit for every test, rig files written to a temporary folder, and frames
// stepped by hand at 60 per second.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/touch/TouchInput.h"
#include "tests/common/TempDir.h"

namespace rb::test {

// The engine, clock, log and touch kit are shared by the whole program, so they are reset before
// each test. A fixture that overrides SetUp or TearDown must call the one here.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::get().reset();
        Time::reset();
        Log::clear();
        Log::set_echo(false);
        TouchInput::reset();
    }
    void TearDown() override {
        TouchInput::reset();
        Engine::get().reset();
    }

    // Creates the folders on the way and replaces a file of the same name. Binary mode keeps line
    // ends as given, and the unnamed stream is closed before the path is returned.
    std::string write(const std::string& name, const std::string& text) {
        auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    bool load(const std::string& text) { return TouchInput::load_rig(write("rig.yaml", text)); }

    static void frame() {
        // Time moves first, so begin_frame runs with the new frame's time already set.
        Time::advance(1.0 / 60.0);
        TouchInput::begin_frame();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static bool logged(const std::string& text) {
        // The whole line must match, not a part of it.
        for (auto& l : Log::lines())
            if (l.text == text) return true;
        return false;
    }
    static std::string all_log() {
        std::string s;
        for (auto& l : Log::lines()) s.append(l.text).append("\n");
        return s;
    }
    static std::string source_dir() {
        const char* d = std::getenv("RB_SOURCE_DIR");
        // Falls back to the working directory when the variable is not set.
        return d ? d : ".";
    }

    // Must stay above dir_, since members are initialised in the order they are declared.
    TempDir tmp_{"rb-touch"};
    std::filesystem::path dir_ = tmp_.path();
};

}  // namespace rb::test
