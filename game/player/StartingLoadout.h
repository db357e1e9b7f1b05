// The game's addition to the shooter kit's weapons inventory: the starting loadout from the
// store. Sits on the object of the player's WeaponInventory; the inventory's start-up runs
// it first of all (ShooterAdditions), so the kit then puts the chosen gun in hand.
//
// Scene-set: gun_1 ... gun_6, the gun objects of inventory slots 1 to 6 (store guns 1 to 6).
//
// The gun chosen in the store ("weapon_numbers") becomes the gun in hand and joins the
// loadout for good ("weapon_<n>" := 1, never cleared here); every gun whose loadout key
// reads 1 is owned at the level's start. Guns picked up in a level are not written here.
#pragma once

#include "engine/core/Reflect.h"

namespace rb {
class WeaponInventory;
}

namespace game {

class StartingLoadout : public rb::Component {
public:
    rb::ObjectRef gun_1, gun_2, gun_3, gun_4, gun_5, gun_6;

    // The inventory's start-up hook.
    void apply(rb::WeaponInventory& inventory) const;

    static void describe(rb::ClassBuilder<StartingLoadout>& c);
};

}  // namespace game
