// The real program, headless, on the mission fixture (tests/fixtures/missions): a fresh
// store, fresh kits and fresh process-wide fields for every test. Contacts are made the way
// play makes them: the player's body is put inside a zone and physics reports the enter,
// so content errors reach the engine's callback boundary and its log line.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "kits/sound/Sound.h"
#include "tests/game/ProgramFixture.h"

namespace game::test {

inline std::string fixture_dir() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    return std::string(d ? d : ".") + "/tests/fixtures/missions";
}

class MissionTest : public ProgramTest {
protected:
    std::string content_dir() const override { return fixture_dir(); }

    // The fixture scene, started and past its first frame (starts done, HUD published).
    void load_fixture() {
        ASSERT_TRUE(program_->load_now("MissionFixture"));
        frames(1);
        rb::Log::clear();
        rb::Sound::clear_played();
    }

    static rb::GameObject* find_path(const std::string& path) { return scene().find_path(path); }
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

    static std::string first_error() {
        auto e = errors();
        return e.empty() ? "" : e.front();
    }

    static constexpr rb::Vec3 k_away{0, 0, -60};
};

}  // namespace game::test
