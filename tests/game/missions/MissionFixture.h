// The real program, headless, on the mission fixture (tests/fixtures/missions): a fresh
// store, fresh kits and fresh process-wide fields for every test. Contacts are made the way
// play makes them: the player's body is put inside a zone and physics reports the enter,
// so content errors reach the engine's callback boundary and its log line.
#pragma once

#include <gtest/gtest.h>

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
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneFile.h"
#include "game/data/ProcessFields.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game::test {

inline std::string fixture_dir() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    return std::string(d ? d : ".") + "/tests/fixtures/missions";
}

class MissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::test::reset_run_state();
        rb::Options o;
        o.headless = true;
        o.content_dir = fixture_dir();
        o.seed = 1;
        program_ = std::make_unique<rb::Program>(o);
        ASSERT_TRUE(program_->init());
    }

    void TearDown() override {
        rb::Engine::get().reset();
        rb::SceneLoading::reset();
        rb::Time::set_time_scale(1);
        rb::Prefs::set_current(nullptr);
        program_.reset();
    }

    // The fixture scene, started and past its first frame (starts done, HUD published).
    void load_fixture() {
        ASSERT_TRUE(program_->load_now("MissionFixture"));
        frames(1);
        rb::Log::clear();
        rb::Sound::clear_played();
    }

    // A scene from YAML text, on the fixture's content; not yet past any frame.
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
    static rb::Scene& scene() { return rb::Engine::get().require_scene(); }
    static rb::GameObject* find_path(const std::string& path) { return scene().find_path(path); }
    static rb::GameObject& at(const std::string& path) {
        rb::GameObject* o = find_path(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    // Child k of a named object of the fixture.
    static rb::GameObject& child(const std::string& name, int k) {
        return at("/Named/" + name + "/" + name + "-" + std::to_string(k));
    }
    static std::string zone_of(const std::string& tag) { return "/Zones/Zone " + tag; }

    // The player's body begins to overlap the zone at `path`; then it steps out again, so
    // that the next touch is a new contact. Returns false when the zone is not there.
    static bool touch_zone(const std::string& path) {
        rb::GameObject* zone = find_path(path);
        rb::GameObject& player = at("/Player");
        if (!zone) return false;
        player.transform().set_position(zone->transform().position());
        rb::Physics::step_now();
        player.transform().set_position(k_away);
        rb::Physics::step_now();
        return true;
    }
    static bool touch(const std::string& tag) { return touch_zone(zone_of(tag)); }

    // The level-complete panel, which UI_Custom.show_levelComplete switches on.
    static bool completed() { return at("/HUD/LevelComplete").active_self(); }
    static void clear_completed() { at("/HUD/LevelComplete").set_active(false); }

    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (auto& l : rb::Log::lines())
            if (l.level == rb::LogLevel::error) out.push_back(l.text);
        return out;
    }
    static std::string first_error() {
        auto e = errors();
        return e.empty() ? "" : e.front();
    }

    static constexpr rb::Vec3 k_away{0, 0, -60};
    std::unique_ptr<rb::Program> program_;
};

}  // namespace game::test
