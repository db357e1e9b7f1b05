// The ammunition read-out: the magazine and carried counts of the weapon in hand, written
// into a text widget whenever either changes ("Ammo : 30 / 90", or "Ammo : 90" with
// magazines hidden). The remembered counts start at -512, a value no count takes, so the
// first refresh after the display is enabled always writes.
//
// Scene fields: inventory (the player's WeaponInventory; the first one in the scene when
// empty), text (the Text widget, required), shows_magazines [true].
// Run-time fields: magazine, carried (what it shows), last_magazine, last_carried.
#pragma once

#include <string>

#include "engine/core/Reflect.h"

namespace rb {

class WeaponInventory;

class AmmoDisplay : public Component {
public:
    static constexpr int32_t k_unset = -512;

    CompRef<WeaponInventory> inventory;
    ObjectRef text;
    bool shows_magazines = true;

    int32_t magazine = 0;
    int32_t carried = 0;
    int32_t last_magazine = k_unset;
    int32_t last_carried = k_unset;

    void on_enable() override;
    void update() override;

    // Writes the widget when the counts differ from the last refresh; returns whether it did.
    bool refresh();
    std::string format() const;

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<AmmoDisplay>& c) { describe_fields(c); }
};

template <class T>
void AmmoDisplay::describe_fields(ClassBuilder<T>& c) {
    c.field("inventory", &AmmoDisplay::inventory);
    c.field("text", &AmmoDisplay::text);
    c.field("shows_magazines", &AmmoDisplay::shows_magazines);
    c.field("magazine", &AmmoDisplay::magazine);
    c.field("carried", &AmmoDisplay::carried);
    c.runtime_field("last_magazine", &AmmoDisplay::last_magazine);
    c.runtime_field("last_carried", &AmmoDisplay::last_carried);
}

}  // namespace rb
