/*
 * Carries the stored gun choice into the inventory: it becomes first_weapon and is recorded in the
 * prefs, then each gun whose key reads 1 is marked owned.
 */
#include "game/player/StartingLoadout.h"

#include <cstdint>

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace game {

void StartingLoadout::apply(rb::WeaponInventory& inventory) const {
    // Entry k - 1 must stay gun k, because the loops below count guns from 1.
    const rb::ObjectRef StartingLoadout::*guns[keys::gun_count] = {
        &StartingLoadout::gun_1, &StartingLoadout::gun_2, &StartingLoadout::gun_3,
        &StartingLoadout::gun_4, &StartingLoadout::gun_5, &StartingLoadout::gun_6};

    const int32_t chosen = rb::Prefs::GetInt(keys::weapon_numbers, 0);
    inventory.first_weapon = chosen;
    // Runs before the ownership loop so that a new choice counts at once: a stored 3 sets key 3,
    // and gun_3 is then owned in this same call. The default 0 matches no gun.
    for (int k = 1; k <= keys::gun_count; ++k)
        if (chosen == k) rb::Prefs::SetInt(keys::weapon_key(k), 1);
    for (int k = 1; k <= keys::gun_count; ++k)
        if (rb::Prefs::GetInt(keys::weapon_key(k), 0) == 1)
            (this->*guns[k - 1]).checked().require_component<rb::Weapon>().owned = true;
}

void StartingLoadout::describe(rb::ClassBuilder<StartingLoadout>& c) {
    c.field("gun_1", &StartingLoadout::gun_1)
        .field("gun_2", &StartingLoadout::gun_2)
        .field("gun_3", &StartingLoadout::gun_3)
        .field("gun_4", &StartingLoadout::gun_4)
        .field("gun_5", &StartingLoadout::gun_5)
        .field("gun_6", &StartingLoadout::gun_6);
}

}  // namespace game
