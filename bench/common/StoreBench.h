// What the store benchmarks share: the game's own keys (so the store has the size and hashing
// it has in play) and a temporary folder on the same disk as the player's store.
#pragma once

#include "tests/common/TempDir.h"

namespace rb::bench {

inline const char* const k_game_keys[] = {"coins", "rank", "Selected_Level", "Unlock_Level", "gun1", "gun2",
                                          "gun3", "gun4", "gun5", "gun6", "weapon_1", "weapon_2", "weapon_3",
                                          "weapon_4", "weapon_5", "weapon_6", "weapon_numbers", "privacy",
                                          "muted", "disable_the_newtext", "reward10L", "reward10w", "reward40",
                                          "Rated"};

using rb::test::TempDir;

}  // namespace rb::bench
