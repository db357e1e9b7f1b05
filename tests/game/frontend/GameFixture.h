// The real program on the shipped content, headless: a fresh store, fresh kits and fresh
// process-wide fields for every test, so one test's menu visit never leaks into the next.
#pragma once

#include <gtest/gtest.h>

#include "tests/game/RunState.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game::test {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::test::reset_run_state();
        rb::Options o;
        o.headless = true;
        o.content_dir = source_dir() + "/content";
        o.seed = 1;
        program_ = std::make_unique<rb::Program>(o);
        ASSERT_TRUE(program_->init());
    }

    void TearDown() override {
        rb::Engine::get().reset();
        rb::SceneLoading::reset();
        rb::Prefs::set_current(nullptr);
        program_.reset();
    }

    void load(const std::string& scene) { ASSERT_TRUE(program_->load_now(scene)) << scene; }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) rb::Engine::get().step(1.0 / 60.0);
    }
    static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    static rb::Scene& scene() { return rb::Engine::get().require_scene(); }
    static std::string scene_name() { return rb::Engine::get().scene() ? scene().name() : "none"; }
    static bool wait_scene(const std::string& name, int limit = 600) {
        for (int i = 0; i < limit && scene_name() != name; ++i) frames(1);
        return scene_name() == name;
    }
    static rb::GameObject& at(const std::string& path) {
        rb::GameObject* o = scene().find_path(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    static bool active(const rb::ObjectRef& o) { return o.checked().active_in_hierarchy(); }
    static bool interactable(const rb::ObjectRef& o) { return o->require_component<rb::Button>().interactable; }
    static bool logged(const std::string& line) {
        const auto& lines = rb::Log::lines();
        return std::any_of(lines.begin(), lines.end(), [&](const rb::LogLine& l) { return l.text == line; });
    }
    static bool any_error() {
        const auto& lines = rb::Log::lines();
        return std::any_of(lines.begin(), lines.end(), [](const rb::LogLine& l) { return l.level == rb::LogLevel::error; });
    }
    // Ad requests made since `from`.
    static std::vector<std::string> ad_requests_since(size_t from) {
        const auto& r = rb::AdMediation::requests();
        return {r.begin() + static_cast<std::ptrdiff_t>(std::min(from, r.size())), r.end()};
    }
    static size_t played_count(const std::string& clip) {
        const auto& p = rb::Sound::played();
        return static_cast<size_t>(std::count(p.begin(), p.end(), clip));
    }

    std::unique_ptr<rb::Program> program_;
};

}  // namespace game::test
