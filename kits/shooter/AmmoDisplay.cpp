/*
 * Shows the ammunition of the weapon in hand: each update copies its counts, and refresh()
 * rewrites the text only when one has changed.
 */
#include "kits/shooter/AmmoDisplay.h"

#include "engine/ui/Widgets.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace rb {

void AmmoDisplay::on_enable() {
    last_magazine = k_unset;
    last_carried = k_unset;
}

std::string AmmoDisplay::format() const {
    if (shows_magazines) return "Ammo : " + std::to_string(magazine) + " / " + std::to_string(carried);
    return "Ammo : " + std::to_string(carried);
}

void AmmoDisplay::update() {
    WeaponInventory* inv = inventory.get();
    if (!inv) {
        // Searched again on each update until one is found, then remembered.
        inv = scene().find_component<WeaponInventory>();
        inventory = CompRef<WeaponInventory>(inv);
    }
    const Weapon* w = inv ? inv->current_weapon() : nullptr;
    // With no inventory or no weapon in hand, both counts read 0.
    magazine = w ? w->magazine : 0;
    carried = w ? w->carried : 0;
    refresh();
}

bool AmmoDisplay::refresh() {
    if (magazine == last_magazine && carried == last_carried) return false;
    std::string s = format();
    Text& t = text.checked().require_component<Text>();
    t.text = s;
    ShooterHooks::run(ShooterHooks::ammo_refreshed, this, "ammunition display", *this, t.text);
    // Remembered only after the write, so a refresh that throws is tried again.
    last_magazine = magazine;
    last_carried = carried;
    return true;
}

}  // namespace rb
