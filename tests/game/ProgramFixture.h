// The real program, headless, for the game's tests: a fresh store in a temporary folder (or
// in `data_dir_`, set before SetUp), fresh kits and fresh process-wide fields for every test,
// and the few helpers every game test drives and reads a scene with. Each folder's fixture
// adds what its own tests need.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneFile.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/shooter/BulletTime.h"
#include "kits/sound/Sound.h"
#include "tests/game/RunState.h"

namespace game::test {

class ProgramTest : public ::testing::Test {
protected:
    // The content folder the program plays: the shipped content unless a fixture has its own.
    virtual std::string content_dir() const { return source_dir() + "/content"; }

    void SetUp() override {
        reset_run_state();
        rb::Options o;
        o.headless = true;
        o.content_dir = content_dir();
        o.seed = 1;
        if (!data_dir_.empty()) o.data_dir = data_dir_;
        program_ = std::make_unique<rb::Program>(o);
        ASSERT_TRUE(program_->init());
    }

    void TearDown() override {
        rb::Engine::get().reset();
        rb::SceneLoading::reset();
        rb::Time::set_time_scale(1);
        rb::BulletTime::reset();
        rb::Prefs::set_current(nullptr);
        program_.reset();
        rb::Platform::reset();
    }

    // A scene of the content, loaded as the program loads it.
    void load(const std::string& scene) { ASSERT_TRUE(program_->load_now(scene)) << scene; }
    // Builds and starts a scene from YAML text (which may use the content's prefabs); not yet
    // past any frame.
    void load_text(const std::string& yaml) {
        rb::SceneBuild b(program_->content(), "Test", "format: 1\n" + yaml, "test.yaml");
        while (!b.step(1 << 20)) {
        }
        ASSERT_TRUE(b.ok()) << (b.errors().empty() ? "" : b.errors().front().str());
        rb::Engine::get().set_scene(b.take());
    }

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
    template <class T>
    static T& first() {
        T* c = scene().find_component<T>();
        if (!c) throw std::runtime_error("no such component in the scene");
        return *c;
    }
    static bool active(const rb::ObjectRef& o) { return o.checked().active_in_hierarchy(); }
    static bool active(const std::string& path) { return at(path).active_in_hierarchy(); }

    // The log: lines with exactly this text, and the errors.
    static size_t count_logged(const std::string& line) {
        const auto& lines = rb::Log::lines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const rb::LogLine& l) { return l.text == line; }));
    }
    static bool logged(const std::string& line) { return count_logged(line) > 0; }
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& l : rb::Log::lines())
            if (l.level == rb::LogLevel::error) out.emplace_back(l.text);
        return out;
    }
    static bool any_error() { return !errors().empty(); }

    // Ad requests made since `from`, and how often a sound was played.
    static std::vector<std::string> ad_requests_since(size_t from) {
        const auto& r = rb::AdMediation::requests();
        return {r.begin() + static_cast<std::ptrdiff_t>(std::min(from, r.size())), r.end()};
    }
    static size_t played_count(const std::string& clip) {
        const auto& p = rb::Sound::played();
        return static_cast<size_t>(std::count(p.begin(), p.end(), clip));
    }

    std::string data_dir_;  // set before SetUp for a store in a folder of the test's own
    std::unique_ptr<rb::Program> program_;
};

}  // namespace game::test
