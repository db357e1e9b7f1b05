// The store prices of the guns, in coins: the weapon store sells at them and the HUD offers
// the first gun not owned whose price the coins cover. Gun 1 is given, gun 2 is given on the
// menu's creation; both read 0 here, like numbers outside 1..6.
#pragma once

#include <cstdint>

#include "game/data/Keys.h"

namespace game {

constexpr int32_t store_price(int n) {
    constexpr int32_t table[keys::gun_count + 1] = {0, 0, 1500, 2500, 3500, 4500, 5500};
    return n >= 1 && n <= keys::gun_count ? table[n] : 0;
}

}  // namespace game
