/*
 * Checks the coin arithmetic and the gun key names without starting the game. Sums are tried first
 * as plain numbers and then through a store in memory, which has to be made current before coins
 * are added and taken away afterwards.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/Keys.h"

namespace game {
namespace {

TEST(Coins, SumsSaturateAtTheThirtyTwoBitLimits) {
    struct Case {
        int32_t a, b, want;
    };
    // Each limit is met exactly and passed: INT32_MAX - 10 + 10 just fits, INT32_MAX - 9 + 10 is
    // one too many and is held. Opposite signs cannot overflow, so INT32_MAX + INT32_MIN is simply
    // -1.
    const Case cases[] = {
        {0, 10, 10},
        {INT32_MAX - 10, 10, INT32_MAX},
        {INT32_MAX - 9, 10, INT32_MAX},
        {INT32_MAX, 50, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {-5, 10, 5},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(saturating_add(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST(Coins, AddingToTheStoreStartsFromZeroAndHoldsAtTheMaximum) {
    auto store = rb::PrefsStore::in_memory();
    rb::Prefs::set_current(store.get());
    add_coins(10);
    EXPECT_EQ(rb::Prefs::GetInt(keys::coins), 10);
    rb::Prefs::SetInt(keys::coins, INT32_MAX - 20);
    add_coins(50);
    add_coins(10);
    EXPECT_EQ(rb::Prefs::GetInt(keys::coins), INT32_MAX);
    // The store dies with this test, so the process-wide pointer must not go on naming it.
    rb::Prefs::set_current(nullptr);
}

TEST(Keys, GunNumbersNameTheirKeysAndNothingOutside) {
    EXPECT_EQ(keys::gun_key(1), "gun1");
    EXPECT_EQ(keys::gun_key(6), "gun6");
    EXPECT_EQ(keys::weapon_key(1), "weapon_1");
    EXPECT_EQ(keys::weapon_key(6), "weapon_6");
    // Valid numbers are 1 to 6; 0 and 7 are the nearest wrong ones, and any of these gives an
    // empty key.
    for (int bad : {0, 7, 42, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_TRUE(keys::gun_key(bad).empty()) << bad;
        EXPECT_TRUE(keys::weapon_key(bad).empty()) << bad;
    }
}

}  // namespace
}  // namespace game
