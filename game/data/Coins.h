// Coin arithmetic. The balance is a 32-bit store value with no upper limit in the game's
// rules, so sums saturate instead of wrapping into a negative balance.
#pragma once

#include <cstdint>

namespace game {

// a + b, held at the 32-bit limits instead of overflowing.
int32_t saturating_add(int32_t a, int32_t b);

// Adds `amount` to "coins" (absent: 0), saturating. Saving is left to the caller, whose
// save point it is.
void add_coins(int32_t amount);

}  // namespace game
