// The state hash: one number for where a run stands. It covers the frame count, the position
// of every active body (characters, the player, loose rigid bodies), every character's and the
// player's hit points, every gun's rounds and the player's store. Two runs whose hashes agree
// at a frame have reached the same state (as far as the hash sees).
#pragma once

#include <cstdint>
#include <string>

namespace rb {

class PrefsStore;

uint64_t state_hash(const PrefsStore* prefs);
// "hash frame N SCENE: HEX" (the line --hash prints).
std::string state_hash_line(const PrefsStore* prefs, const std::string& when);

}  // namespace rb
