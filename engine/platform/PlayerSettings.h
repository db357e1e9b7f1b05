// The player's settings of the desktop form, kept in the player's store under "rb.settings.*"
// (whole numbers; out-of-range or foreign values read as the default). Each read is a store
// look-up, cheap enough for every frame, so whoever applies a setting reads it where needed:
//   mouse_sensitivity  percent of the rig's mouse look, 10..500 [100]
//   invert_y           0 or 1 [0]: looking up and down is reversed (mouse and stick)
//   field_of_view      vertical degrees of the player's view, 50..110 [65]
//   display_mode       0 window, 1 fullscreen (the screen's own mode), 2 borderless [0]
//   resolution         the window's size as WIDTH*10000+HEIGHT, 0 for the program's own [0]
//   vsync              0 or 1 [1]
//   frame_cap          frames a second when vsync is off or missing, 30..1000, 0 uncapped [144]
//   volume_master      percent, 0..100 [100]: the settings panels' volume slider
//   volume_music, volume_effects   percent, 0..100 [100], under the master volume
#pragma once

#include <cstdint>
#include <string_view>

namespace rb {

enum class DisplayMode : int32_t { window = 0, fullscreen = 1, borderless = 2 };

struct SettingRange {
    const char* key;
    int32_t min, max, def;
};

class PlayerSettings {
public:
    static constexpr SettingRange mouse_sensitivity{"rb.settings.mouse_sensitivity", 10, 500, 100};
    static constexpr SettingRange invert_y{"rb.settings.invert_y", 0, 1, 0};
    static constexpr SettingRange field_of_view{"rb.settings.field_of_view", 50, 110, 65};
    static constexpr SettingRange display_mode{"rb.settings.display_mode", 0, 2, 0};
    static constexpr SettingRange resolution{"rb.settings.resolution", 0, 163848192, 0};
    static constexpr SettingRange vsync{"rb.settings.vsync", 0, 1, 1};
    static constexpr SettingRange frame_cap{"rb.settings.frame_cap", 0, 1000, 144};
    static constexpr SettingRange volume_master{"rb.settings.volume_master", 0, 100, 100};
    static constexpr SettingRange volume_music{"rb.settings.volume_music", 0, 100, 100};
    static constexpr SettingRange volume_effects{"rb.settings.volume_effects", 0, 100, 100};

    // The stored value, or the default when absent or outside the range (a frame cap of
    // 1..29 reads as 30: a value that would make the game unplayable is not kept).
    static int32_t get(const SettingRange& s);
    // Clamps into the range and stores when it differs from what is stored.
    static void set(const SettingRange& s, int32_t v);

    static float sensitivity() { return static_cast<float>(get(mouse_sensitivity)) / 100.0f; }
    static float volume(const SettingRange& s) { return static_cast<float>(get(s)) / 100.0f; }
    static DisplayMode mode() { return static_cast<DisplayMode>(get(display_mode)); }
    static int32_t width_of(int32_t resolution_value) { return resolution_value / 10000; }
    static int32_t height_of(int32_t resolution_value) { return resolution_value % 10000; }
    static int32_t resolution_of(int32_t w, int32_t h) { return w * 10000 + h; }
};

}  // namespace rb
