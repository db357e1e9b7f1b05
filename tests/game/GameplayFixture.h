// The game tests' one gameplay scene, tests/fixtures/gameplay/Gameplay.yaml: the shipped
// player, HUD and item panels on a flat ground, with the objects the HUD switches and an
// objective object per level. A test adds its level as objects after the fixture's.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/game/ProgramFixture.h"

namespace game::test {

// The fixture's text with a test's stage put in: `objects`, more objects of the scene (list
// entries of objects:); `levels`, UI_Custom.levels (empty: the HUD switches no level on);
// `player_components`, more components of /Player (list entries of its components:).
inline std::string gameplay_scene(const std::string& objects, const std::string& levels = "[]",
                                  const std::string& player_components = {}) {
    const std::string path = source_dir() + "/tests/fixtures/gameplay/Gameplay.yaml";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string y = text.str();
    auto put = [&](const std::string& marker, const std::string& with) {
        const size_t at = y.find(marker);
        if (at == std::string::npos) throw std::runtime_error(path + " has no line " + marker);
        y.replace(at, marker.size(), with);
    };
    put("levels: []  # @levels@", "levels: " + levels);
    put("      # @player-components@\n", player_components);
    if (y.rfind("format: 1\n", 0) == 0) y.erase(0, 10);  // ProgramTest::load_text adds it
    return y + objects;
}

}  // namespace game::test
