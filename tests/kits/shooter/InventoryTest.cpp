// The weapons inventory: which gun is in hand at start-up, switching, holstering, and the
// grenade's quick throw.
#include "ShooterFixture.h"

namespace rb::test {
namespace {

// Drives the weapons inventory through an arena holding one player: a test writes to PlayerInput,
// lets time run, then reads the result from WeaponInventory and from which gun models the scene
// finds by name. The two pointers start null and point into the current scene, so make() has to
// come before their use and again for a new arena. Ownership is set by a start hook, which must be
// in place before the arena is built. Waits matter because a switch passes through lowering and
// raising before the new gun is ready.
class Inventory : public ShooterTest {
protected:
    WeaponInventory* inv = nullptr;
    PlayerInput* input = nullptr;

    // A player whose slots `owned` are owned before start-up, as a loadout would leave them.
    void make(int first_weapon, std::vector<int> owned, const std::string& extra = "") {
        // The list is captured by copy because the hook stays registered after make() has returned
        // and its parameters are gone.
        ShooterHooks::inventory_start.push_back([owned](WeaponInventory& i) {
            for (int s : owned) i.weapon_in_slot(s)->owned = true;
        });
        arena("  - prefab: Player\n    name: Player\n    components:\n"
              "      - {class: WeaponInventory, first_weapon: " + std::to_string(first_weapon) + "}\n" + extra);
        inv = &on<WeaponInventory>("/Player");
        input = &on<PlayerInput>("/Player");
        frames(1);
    }
    static bool model_active(const char* name) { return Engine::get().scene()->find(name) != nullptr; }
};

TEST_F(Inventory, OwnedFlagAndFirstWeaponIndexDecideTheGunInHand) {
    struct Case {
        int first;
        std::vector<int> owned;
        int in_hand;
        const char* model;
    } cases[] = {
        {3, {3}, 3, "AK47"},         // chosen and owned
        {3, {1, 3}, 3, "AK47"},      // more owned, the chosen one in hand
        {3, {1}, 0, "Knife"},        // chosen but not owned: slot 0
        {0, {2, 5}, 0, "Knife"},     // no choice
        {5, {5}, 5, "Sniper"},
        {1, {1}, 1, "M1911"},
        {12, {1}, 0, "Knife"},       // outside the slots
        {-1, {1}, 0, "Knife"},
    };
    for (const Case& c : cases) {
        // Hooks pile up from one make() to the next. Without this, the first case's hook would
        // still mark slot 3 as owned, and the case with only slot 1 owned would get the AK47
        // instead of the knife.
        ShooterHooks::clear();
        make(c.first, c.owned);
        SCOPED_TRACE("first weapon " + std::to_string(c.first));
        EXPECT_EQ(inv->current_slot, c.in_hand);
        ASSERT_TRUE(inv->current_weapon());
        EXPECT_EQ(inv->current_weapon(), inv->weapon_in_slot(c.in_hand));
        EXPECT_TRUE(model_active(c.model));
        // Every other gun's model is out of sight, which the game's look-ups by name rely on.
        for (const char* m : {"Knife", "M1911", "M4", "AK47", "MP5", "Sniper", "Shotgun", "Grenade"})
            if (std::string(m) != c.model) {
                EXPECT_FALSE(model_active(m)) << m;
            }
    }
}

TEST_F(Inventory, TheStartHookRunsBeforeTheGunInHandIsChosen) {
    std::vector<std::string> order;
    ShooterHooks::inventory_start.push_back([&](WeaponInventory& i) {
        order.push_back("hook");
        // A slot of -1 stands for no choice yet; 0 would not do, since that is the knife.
        EXPECT_EQ(i.current_slot, -1) << "nothing chosen yet";
        // The hook changes both the choice and its ownership, so ending on slot 4 is possible only
        // if they are read after the hook.
        i.first_weapon = 4;
        i.weapon_in_slot(4)->owned = true;
    });
    arena("  - prefab: Player\n    name: Player\n");
    frames(1);
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(on<WeaponInventory>("/Player").current_slot, 4);
}

TEST_F(Inventory, SelectRequestsSwitchAfterLoweringAndRaising) {
    make(1, {1, 2, 4});
    seconds(0.5);
    ASSERT_EQ(inv->state, SwitchState::ready);
    Weapon* pistol = inv->current_weapon();

    // A request for a gun that is not owned is dropped outright: neither the slot nor the state
    // moves.
    press(*input, &PlayerInput::selectWeap3Press);  // not owned
    EXPECT_EQ(inv->current_slot, 1);
    EXPECT_EQ(inv->state, SwitchState::ready);

    press(*input, &PlayerInput::selectWeap2Press);
    EXPECT_EQ(inv->state, SwitchState::lowering);
    EXPECT_FALSE(pistol->trigger(true)) << "no shot while the gun goes down";
    // The extra 0.05 s lands just inside the raising stage; a much longer wait would miss it. The
    // slot changes between lowering and raising, not at the press.
    seconds(inv->lower_time + 0.05);
    EXPECT_EQ(inv->current_slot, 2);
    EXPECT_EQ(inv->state, SwitchState::raising);
    EXPECT_TRUE(model_active("M4"));
    EXPECT_FALSE(model_active("M1911"));
    seconds(inv->raise_time + 0.05);
    EXPECT_EQ(inv->state, SwitchState::ready);

    // Next and previous skip what is not owned, and wrap round through the knife.
    press(*input, &PlayerInput::selectNextPress);
    seconds(0.6);
    // From slot 2 the search passes 3, which is not owned, and stops at 4.
    EXPECT_EQ(inv->current_slot, 4);
    press(*input, &PlayerInput::selectNextPress);
    seconds(0.6);
    // Nothing owned lies above 4, so it wraps to slot 0, which is available without being in the
    // owned list.
    EXPECT_EQ(inv->current_slot, 0);
    press(*input, &PlayerInput::selectPrevPress);
    seconds(0.6);
    EXPECT_EQ(inv->current_slot, 4);

    press(*input, &PlayerInput::selectWeap0Press);
    seconds(0.6);
    EXPECT_EQ(inv->current_slot, 0);
    EXPECT_TRUE(model_active("Knife"));
}

TEST_F(Inventory, HolsterPutsTheGunAwayAndBringsItBack) {
    make(2, {2});
    seconds(0.5);
    press(*input, &PlayerInput::holsterPress);
    seconds(0.4);
    EXPECT_TRUE(inv->holstered);
    // While holstered there is no current weapon, so callers must expect null here. The second
    // press brings back slot 2.
    EXPECT_EQ(inv->current_weapon(), nullptr);
    EXPECT_FALSE(model_active("M4"));
    press(*input, &PlayerInput::holsterPress);
    seconds(0.4);
    EXPECT_FALSE(inv->holstered);
    EXPECT_EQ(inv->current_slot, 2);
    EXPECT_TRUE(model_active("M4"));
}

TEST_F(Inventory, GrenadeHoldThrowsOneGrenadePerPressWhileAnyAreLeft) {
    make(1, {1});
    Weapon* grenades = inv->current_grenade();
    ASSERT_TRUE(grenades);
    EXPECT_EQ(grenades->kind, WeaponKind::grenade);
    // Two grenades, three holds: the first leaves 1, the second 0, and the third finds none and
    // changes nothing.
    grenades->carried = 2;
    seconds(0.5);
    auto count_live = [] {
        int n = 0;
        Engine::get().scene()->for_each_object([&](GameObject& o) {
            if (o.name() == "HandGrenade" && o.active_in_hierarchy()) ++n;
        });
        return n;
    };
    input->grenadeHold = true;
    seconds(1.0);  // held: one throw, not one a frame
    EXPECT_EQ(grenades->carried, 1);
    EXPECT_EQ(count_live(), 1);
    input->grenadeHold = false;
    // The released state has to last a frame so that the next hold counts as a new press.
    frames(1);
    for (int i = 0; i < 2; ++i) {
        input->grenadeHold = true;
        seconds(1.0);
        input->grenadeHold = false;
        frames(1);
    }
    EXPECT_EQ(grenades->carried, 0) << "never below zero";
    EXPECT_EQ(inv->current_slot, 1) << "the gun in hand stays";
}

}  // namespace
}  // namespace rb::test
