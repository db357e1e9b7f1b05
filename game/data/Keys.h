// The player's store keys, spelled once. Readers pass their own default at each read
// (Prefs::GetInt(keys::Unlock_Level, 1)); there is no wrapper around the store.
#pragma once

#include <string_view>

namespace game::keys {

inline constexpr const char* coins = "coins";
inline constexpr const char* rank = "rank";
inline constexpr const char* Selected_Level = "Selected_Level";
inline constexpr const char* Unlock_Level = "Unlock_Level";
inline constexpr const char* gun1 = "gun1";
inline constexpr const char* gun2 = "gun2";
inline constexpr const char* gun3 = "gun3";
inline constexpr const char* gun4 = "gun4";
inline constexpr const char* gun5 = "gun5";
inline constexpr const char* gun6 = "gun6";
inline constexpr const char* weapon_1 = "weapon_1";
inline constexpr const char* weapon_2 = "weapon_2";
inline constexpr const char* weapon_3 = "weapon_3";
inline constexpr const char* weapon_4 = "weapon_4";
inline constexpr const char* weapon_5 = "weapon_5";
inline constexpr const char* weapon_6 = "weapon_6";
inline constexpr const char* weapon_numbers = "weapon_numbers";
inline constexpr const char* privacy = "privacy";
inline constexpr const char* muted = "muted";
inline constexpr const char* namefor = "namefor";
inline constexpr const char* disable_the_newtext = "disable_the_newtext";
inline constexpr const char* reward10L = "reward10L";
inline constexpr const char* reward10w = "reward10w";
inline constexpr const char* reward40 = "reward40";
inline constexpr const char* Rated = "Rated";

// Guns are numbered 1 to 6 in the store, the loadout and the inventory alike.
inline constexpr int gun_count = 6;

// The ownership key of gun n ("gun1" ... "gun6"); empty outside 1..6, so a stored gun
// number out of range names no key instead of reading past the table.
constexpr std::string_view gun_key(int n) {
    constexpr const char* table[gun_count] = {gun1, gun2, gun3, gun4, gun5, gun6};
    return n >= 1 && n <= gun_count ? table[n - 1] : std::string_view{};
}

// The loadout key of gun n ("weapon_1" ... "weapon_6"); empty outside 1..6.
constexpr std::string_view weapon_key(int n) {
    constexpr const char* table[gun_count] = {weapon_1, weapon_2, weapon_3, weapon_4, weapon_5, weapon_6};
    return n >= 1 && n <= gun_count ? table[n - 1] : std::string_view{};
}

}  // namespace game::keys
