/*
 * Adds coins to the stored balance, with the sum taken in 64 bits and clamped before it is
 * narrowed.
 */
#include "game/data/Coins.h"

#include <limits>

#include "engine/prefs/Prefs.h"
#include "game/data/Keys.h"

namespace game {

int32_t saturating_add(int32_t a, int32_t b) {
    int64_t sum = int64_t{a} + int64_t{b};
    // 2147483600 + 100 is 2147483700 in 64 bits, so 2147483647 is returned.
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

void add_coins(int32_t amount) {
    rb::Prefs::SetInt(keys::coins, saturating_add(rb::Prefs::GetInt(keys::coins, 0), amount));
}

}  // namespace game
