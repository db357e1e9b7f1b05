// The real program on the shipped content, headless, with a fresh store, kits and
// process-wide fields for every test, on the game tests' gameplay scene
// (tests/game/GameplayFixture.h): the player stands at the origin facing +Z with the M4
// (slot 2) in hand unless the test's loadout says otherwise.
#pragma once

#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "game/player/InputControl.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "tests/game/GameplayFixture.h"

namespace game::test {

// A story level controller whose spawn is the origin, facing +Z; `children` are more
// objects of its level root (indented as list entries of its children:).
inline std::string level_stage(const std::string& children = {}) {
    return "  - name: Stage\n"
           "    components:\n"
           "      - class: LevelHandler\n"
           "        PlayerSpawnPosition: /Stage/Spawn\n"
           "        Player: /Player\n"
           "        eneTxt: /HUD/hudconvas/EnemyCounter/Count\n"
           "        killedTxt: /HUD/hudconvas/KillCounter/Count\n"
           "        totalEnemies: 10\n"
           "        EnemiesPack: []\n"
           "    children:\n"
           "      - name: Spawn\n" +
           children;
}

class PlayerTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The M4 in hand: the knife and pistol models would hold back assisted fire.
        rb::Prefs::SetInt("weapon_numbers", 2);
    }

    // Builds and starts a scene from YAML text, then runs `warm` frames (the gun is raised
    // after 0.3 s).
    void load_text(const std::string& yaml, int warm = 30) {
        ProgramTest::load_text(yaml);
        if (!HasFatalFailure()) frames(warm);
    }
    void load_player(const std::string& stage = {}, const std::string& player_extra = {}, int warm = 30) {
        load_text(gameplay_scene(stage, "[]", player_extra), warm);
    }

    static InputControl& input() { return first<InputControl>(); }
    static rb::FpsPlayer& player() { return first<rb::FpsPlayer>(); }
    static rb::WeaponInventory& inventory() { return first<rb::WeaponInventory>(); }
    static rb::Weapon& weapon(const std::string& name) {
        return at("/Player/MainCamera/Weapons/" + name).require_component<rb::Weapon>();
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& l : rb::Log::lines()) out.emplace_back(l.text);
        return out;
    }
};

}  // namespace game::test
