// The real program on the shipped content, headless, with a fresh store, fresh kits and
// fresh process-wide fields for every test. Tests either load a shipped gameplay scene or
// build a small one from YAML text (which may use the shipped prefabs, the HUD among them).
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
#include "engine/scene/SceneFile.h"
#include "engine/ui/Widgets.h"
#include "game/data/ProcessFields.h"
#include "game/level/PlayerHealth.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game::test {

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::test::reset_run_state();
        rb::Options o;
        o.headless = true;
        o.content_dir = source_dir() + "/content";
        o.seed = 1;
        if (!data_dir_.empty()) o.data_dir = data_dir_;
        program_ = std::make_unique<rb::Program>(o);
        ASSERT_TRUE(program_->init());
    }

    void TearDown() override {
        rb::Engine::get().reset();
        rb::SceneLoading::reset();
        rb::Platform::set_local_time_override(nullptr);
        rb::Time::set_time_scale(1);
        rb::Prefs::set_current(nullptr);
        program_.reset();
    }

    void load(const std::string& scene) { ASSERT_TRUE(program_->load_now(scene)) << scene; }

    // Builds and starts a scene from YAML text; prefabs come from the shipped content.
    void load_text(const std::string& yaml) {
        rb::ContentRoot root(source_dir() + "/content");
        rb::SceneBuild b(root, "Test", "format: 1\n" + yaml, "test.yaml");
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
    static bool logged(const std::string& line) {
        const auto& lines = rb::Log::lines();
        return std::any_of(lines.begin(), lines.end(), [&](const rb::LogLine& l) { return l.text == line; });
    }
    static size_t count_logged(const std::string& line) {
        const auto& lines = rb::Log::lines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const rb::LogLine& l) { return l.text == line; }));
    }
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (auto& l : rb::Log::lines())
            if (l.level == rb::LogLevel::error) out.push_back(l.text);
        return out;
    }
    static std::vector<std::string> ad_requests_since(size_t from) {
        const auto& r = rb::AdMediation::requests();
        return {r.begin() + static_cast<std::ptrdiff_t>(std::min(from, r.size())), r.end()};
    }

    std::string data_dir_;  // set before SetUp for a store on disk
    std::unique_ptr<rb::Program> program_;
};

}  // namespace game::test

namespace game::test {

// A small gameplay scene around the shipped HUD: the player, a grenade weapon for the HUD's
// counter, the survival set-up objects, every "Objective<N>" object with a first child, and
// `stage` (YAML objects, indented as list entries of `objects:`) for the level itself.
// `levels` is the HUD's levels list (empty: the HUD switches no level content).
inline std::string hud_scene(const std::string& stage, const std::string& levels = "[]") {
    std::string y =
        "objects:\n"
        "  - name: Player\n"
        "    tag: Player\n"
        "  - name: Grenades\n"
        "    active: false\n"
        "    components: [{class: Weapon, kind: grenade, carried: 3}]\n"
        "  - name: light1\n"
        "  - name: light2\n"
        "    active: false\n"
        "  - name: bgsound\n"
        "  - name: env1\n"
        "    active: false\n"
        "  - name: SurvivalLevel\n"
        "    active: false\n"
        "  - name: Cam\n"
        "    components: [{class: Camera}]\n"
        "  - prefab: HUD\n"
        "    components:\n"
        "      - class: UI_Custom\n"
        "        levels: " + levels + "\n"
        "        env1: /env1\n"
        "        SurvivalLevel: /SurvivalLevel\n"
        "        wb: /Grenades\n"
        "        mat: [[0.1, 0.2, 0.3], [0.4, 0.5, 0.6]]\n"
        "        light1: /light1\n"
        "        light2: /light2\n"
        "        bgsound: /bgsound\n"
        "      - class: Delay\n"
        "        on_done: [\"/HUD#UI_Custom.restart\"]\n"
        "  - name: Objectives\n"
        "    children:\n";
    for (int k = 1; k <= 21; ++k) {
        if (k == 9 || k == 16) continue;
        y += "      - name: Objective" + std::to_string(k) + "\n"
             "        children: [{name: Next, active: false}]\n";
    }
    return y + stage;
}

}  // namespace game::test
