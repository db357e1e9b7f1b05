/*
 * Reads turn an out-of-range stored number into the default, while writes clamp to the nearest
 * limit.
 */
#include "engine/platform/PlayerSettings.h"

#include <algorithm>
#include <string_view>

#include "engine/prefs/Prefs.h"

namespace rb {

int32_t PlayerSettings::get(const SettingRange& s) {
    int32_t v = Prefs::GetInt(s.key, s.def);
    if (v < s.min || v > s.max) return s.def;
    if (std::string_view(s.key) == frame_cap.key && v > 0 && v < 30) return 30;
    return v;
}

void PlayerSettings::set(const SettingRange& s, int32_t v) {
    v = std::clamp(v, s.min, s.max);
    // Without HasKey, setting an absent key to its default would compare equal and store nothing.
    if (!Prefs::HasKey(s.key) || Prefs::GetInt(s.key, s.def) != v) Prefs::SetInt(s.key, v);
}

}  // namespace rb
