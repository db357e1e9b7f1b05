// The real program on the shipped content, headless, with a fresh store, fresh kits and
// fresh process-wide fields for every test. Tests either load a shipped gameplay scene or
// build a small one from YAML text (which may use the shipped prefabs, the HUD among them).
#pragma once

#include <string>

#include "tests/game/ProgramFixture.h"

namespace game::test {

using LevelTest = ProgramTest;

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
