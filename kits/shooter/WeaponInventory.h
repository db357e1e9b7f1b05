// The player's weapons: numbered slots 0 to 9 holding weapon objects, the gun in hand, the
// switch between guns with a short lower and raise, holstering, and the grenade selection
// with its quick throw. Sits on the player's root next to FpsPlayer and PlayerInput.
//
// Scene fields (defaults in brackets):
//   weapons: the weapon objects by slot (entry k is slot k; an empty entry is an empty slot)
//   first_weapon [0]: the slot in hand at start-up when its weapon is owned (slot 0 otherwise)
//   grenades: the grenade weapons "Select Next Grenade" cycles through; grenade_index [0]
//   lower_time [0.2], raise_time [0.3] seconds of the switch
//   starting_weapons: slots whose weapons a scene hands out at start (the prefab owns only
//       the knife, so that a game's own loadout decides the rest); starting_grenades [0]
//       added to the selected grenade weapon at start
// Run-time fields: current_slot (-1: nothing in hand), holstered, state.
//
// Only the weapon in hand is active; every other weapon object (and so its model) is
// inactive, which is what "is that gun in hand" look-ups by model name rely on.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class Weapon;
class FpsPlayer;

enum class SwitchState { ready, lowering, raising };

class WeaponInventory : public Component {
public:
    static constexpr int k_slots = 10;

    std::vector<ObjectRef> weapons;
    int32_t first_weapon = 0;
    std::vector<ObjectRef> grenades;
    int32_t grenade_index = 0;
    float lower_time = 0.2f;
    float raise_time = 0.3f;
    std::vector<int32_t> starting_weapons;
    int32_t starting_grenades = 0;

    // Run-time state.
    int32_t current_slot = -1;
    bool holstered = false;
    SwitchState state = SwitchState::ready;

    void start() override;
    void update() override;

    // The weapon component of slot k; null for an empty or out-of-range slot.
    Weapon* weapon_in_slot(int slot) const;
    // The weapon in hand, also while it is being lowered or raised (null when holstered or
    // with nothing in hand).
    Weapon* current_weapon() const;
    // Whether `w` is in hand and raised, so that it may fire.
    bool ready_for(const Weapon& w) const;

    // Asks for slot k: false when it holds no owned weapon. The switch takes lower_time
    // plus raise_time; asking for the slot already in hand does nothing.
    bool select(int slot);
    void Select(int32_t slot) { select(slot); }
    void select_next();
    void select_previous();
    void toggle_holster();
    void select_next_grenade();
    Weapon* current_grenade() const;
    // The quick throw and the quick knife, without changing the gun in hand.
    bool throw_grenade();
    bool melee();
    void ThrowGrenade() { throw_grenade(); }
    void Melee() { melee(); }

    FpsPlayer* player() const;

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<WeaponInventory>& c) { describe_fields(c); }

private:
    void show_only(int slot);
    int step_owned(int from, int direction) const;
    void place_model(float lowered);

    int pending_slot_ = -1;
    float timer_ = 0;
    bool grenade_was_held_ = false;
    double next_quick_throw_ = 0;
    double next_quick_melee_ = 0;
    std::vector<Vec3> rest_positions_;  // each weapon object's local position when raised
};

template <class T>
void WeaponInventory::describe_fields(ClassBuilder<T>& c) {
    c.field("weapons", &WeaponInventory::weapons);
    c.field("first_weapon", &WeaponInventory::first_weapon);
    c.field("grenades", &WeaponInventory::grenades);
    c.field("grenade_index", &WeaponInventory::grenade_index);
    c.field("lower_time", &WeaponInventory::lower_time);
    c.field("raise_time", &WeaponInventory::raise_time);
    c.field("starting_weapons", &WeaponInventory::starting_weapons);
    c.field("starting_grenades", &WeaponInventory::starting_grenades);
    c.field("current_slot", &WeaponInventory::current_slot);
    c.field("holstered", &WeaponInventory::holstered);
    c.enum_field("state", &WeaponInventory::state,
                 {{"ready", SwitchState::ready}, {"lowering", SwitchState::lowering}, {"raising", SwitchState::raising}});
    c.op("Select", &WeaponInventory::Select);
    c.op("Next", &WeaponInventory::select_next);
    c.op("Previous", &WeaponInventory::select_previous);
    c.op("Holster", &WeaponInventory::toggle_holster);
    c.op("SelectGrenade", &WeaponInventory::select_next_grenade);
    c.op("ThrowGrenade", &WeaponInventory::ThrowGrenade);
    c.op("Melee", &WeaponInventory::Melee);
}

}  // namespace rb
