// The real program on the shipped content, headless, with a fresh store, kits and
// process-wide fields for every test, and a small gameplay scene around the shipped player,
// HUD and item panels: the player stands at the origin facing +Z with the M4 (slot 2) in
// hand unless the test's loadout says otherwise.
#pragma once

#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "game/player/InputControl.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "tests/game/ProgramFixture.h"

namespace game::test {

// The scene: `player_extra` is added to the player's component overrides (indented as list
// entries of its components:), `stage` to the scene's objects.
inline std::string player_scene(const std::string& stage, const std::string& player_extra = {}) {
    const std::string w = "/Player/MainCamera/Weapons/";
    std::string panels;
    for (int k = 1; k <= 8; ++k)
        panels += "        itempenal" + std::to_string(k) + ": /HUD/ItemPanels/itempenal" + std::to_string(k) + "\n";
    return "objects:\n"
           "  - name: Ground\n"
           "    position: [0, -0.1, 0]\n"
           "    scale: [200, 0.2, 200]\n"
           "    collider: {shape: box}\n"
           "  - prefab: Player\n"
           "    name: Player\n"
           "    components:\n"
           "      - {class: FpsPlayer, reload_after_fade: false}\n"
           "      - class: InputControl\n"
           "        mainCamera: /Player/MainCamera\n"
           "        range: 20\n"
           "        pickup_m4: " + w + "M4Rifle\n"
           "        pickup_AK47: " + w + "AK47Rifle\n"
           "        pickup_MP5: " + w + "MP5Smg\n"
           "        pickup_sniper: " + w + "SniperRifle\n"
           "        pickup_Shotgun: " + w + "PumpShotgun\n"
           "        Grenades: " + w + "HandGrenades\n" + panels +
           "      - class: StartingLoadout\n"
           "        gun_1: " + w + "Pistol\n"
           "        gun_2: " + w + "M4Rifle\n"
           "        gun_3: " + w + "AK47Rifle\n"
           "        gun_4: " + w + "MP5Smg\n"
           "        gun_5: " + w + "SniperRifle\n"
           "        gun_6: " + w + "PumpShotgun\n" +
           player_extra +
           "  - name: light1\n"
           "  - name: light2\n"
           "    active: false\n"
           "  - name: bgsound\n"
           "  - name: env1\n"
           "    active: false\n"
           "  - name: SurvivalLevel\n"
           "    active: false\n"
           "  - prefab: HUD\n"
           "    components:\n"
           "      - class: UI_Custom\n"
           "        levels: []\n"
           "        env1: /env1\n"
           "        SurvivalLevel: /SurvivalLevel\n"
           "        wb: " + w + "HandGrenades#Weapon\n"
           "        mat: [[0.1, 0.2, 0.3], [0.4, 0.5, 0.6]]\n"
           "        light1: /light1\n"
           "        light2: /light2\n"
           "        bgsound: /bgsound\n"
           "      - {class: AmmoDisplay, text: /HUD/hudconvas/AmmoText}\n"
           "    children:\n"
           "      - prefab: ItemPanels\n" +
           stage;
}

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
        load_text(player_scene(stage, player_extra), warm);
    }

    static InputControl& input() { return first<InputControl>(); }
    static rb::FpsPlayer& player() { return first<rb::FpsPlayer>(); }
    static rb::WeaponInventory& inventory() { return first<rb::WeaponInventory>(); }
    static rb::Weapon& weapon(const std::string& name) {
        return at("/Player/MainCamera/Weapons/" + name).require_component<rb::Weapon>();
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& l : rb::Log::lines()) out.push_back(l.text);
        return out;
    }
};

}  // namespace game::test
