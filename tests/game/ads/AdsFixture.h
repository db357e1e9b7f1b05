// The real program on the shipped content, headless, with a fresh store (on disk, so saves
// can be read back), fresh kits and fresh process-wide fields for every test. Tests load the
// shipped main menu or build a small scene from YAML text.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/StoreSnapshot.h"
#include "tests/game/RunState.h"

#include <algorithm>
#include <cstdlib>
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
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game::test {

inline std::string ads_source_dir() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    return d ? d : ".";
}

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::test::reset_run_state();
        rb::Options o;
        o.headless = true;  // a fresh store in a temporary folder
        o.content_dir = ads_source_dir() + "/content";
        o.seed = 1;
        program_ = std::make_unique<rb::Program>(o);
        ASSERT_TRUE(program_->init());
    }

    void TearDown() override {
        rb::Engine::get().reset();
        rb::SceneLoading::reset();
        rb::Prefs::set_current(nullptr);
        program_.reset();
        rb::Platform::reset();
    }

    void load(const std::string& scene) { ASSERT_TRUE(program_->load_now(scene)) << scene; }

    void load_text(const std::string& yaml) {
        rb::ContentRoot root(ads_source_dir() + "/content");
        rb::SceneBuild b(root, "Test", "format: 1\n" + yaml, "test.yaml");
        while (!b.step(1 << 20)) {
        }
        ASSERT_TRUE(b.ok()) << (b.errors().empty() ? "" : b.errors().front().str());
        rb::Engine::get().set_scene(b.take());
    }

    // Replaces one build setting ("ads.test_mode"); components read them when made.
    static void set_setting(const std::string& key, const std::string& value) {
        rb::BuildSettings s = rb::Platform::settings();
        std::erase_if(s.values, [&](const auto& kv) { return kv.first == key; });
        s.values.emplace_back(key, value);
        rb::Platform::set_settings(std::move(s));
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) rb::Engine::get().step(1.0 / 60.0);
    }
    // Runs frames until every ad request has been answered.
    static void settle(int limit = 60) {
        frames(1);
        for (int i = 0; i < limit && rb::TestAds::pending() > 0; ++i) frames(1);
        ASSERT_EQ(rb::TestAds::pending(), 0u) << "ad requests still unanswered";
    }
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
    static bool active(const std::string& path) { return at(path).active_in_hierarchy(); }
    static size_t count_logged(const std::string& line) {
        const auto& lines = rb::Log::lines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const rb::LogLine& l) { return l.text == line; }));
    }
    static bool logged(const std::string& line) { return count_logged(line) > 0; }
    static bool logged_error() {
        const auto& lines = rb::Log::lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const rb::LogLine& l) { return l.level == rb::LogLevel::error; });
    }
    static std::vector<std::string> since(const std::vector<std::string>& all, size_t from) {
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    static size_t count(const std::vector<std::string>& all, const std::string& what) {
        return static_cast<size_t>(std::count(all.begin(), all.end(), what));
    }
    // What a save has put in the file, read through a second store.
    int32_t saved_int(const std::string& key) const {
        rb::test::StoreSnapshot saved(program_->data_dir());
        auto reader = rb::PrefsStore::open(saved.dir());
        return reader->get_int(key, -1);
    }

    std::unique_ptr<rb::Program> program_;
};

}  // namespace game::test
