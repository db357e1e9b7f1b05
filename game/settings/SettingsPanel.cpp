/*
 * Keeps the settings widgets and the PlayerSettings store in step, in both directions. Each frame
 * update() copies the sliders of the open panel into the store, then show() writes the stored
 * values back to sliders and labels. The buttons work the other way round: they change the store
 * first and then call show(). That call matters, because a slider left at an old value would be
 * copied over the store by the next update(). The scene's own volume slider is tracked separately
 * through part_volume_seen_.
 */
#include "game/settings/SettingsPanel.h"

#include <cmath>
#include <string>

#include "engine/platform/GraphicsPreset.h"
#include "engine/platform/PlayerSettings.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game {

using rb::PlayerSettings;

namespace {

// Rounds to the nearest whole percent: 0.756 gives 76, where a plain cast would give 75.
int32_t percent(float v) { return static_cast<int32_t>(std::lround(v * 100)); }

// Does nothing for an empty reference, and leaves an unchanged text unassigned, as show() runs
// every frame while the panel is open.
void set_text(const rb::CompRef<rb::Text>& t, const std::string& s) {
    if (t && t->text != s) t->text = s;
}

// Moves a slider to the stored value without its change event (the store already has it).
void put(const rb::CompRef<rb::Slider>& s, float v) {
    // The tolerance ignores float noise but is far below one percent (0.01), the smallest step the
    // volumes are stored in.
    if (s && std::fabs(s->value - v) > 1e-4f) s->value = v;
}

}  // namespace

void SettingsPanel::awake() {
    if (partVolume) {
        partVolume->value = PlayerSettings::volume(PlayerSettings::volume_master);
        // Taken from the slider after the assignment, so the first update() does not see this as a
        // move by the player.
        part_volume_seen_ = partVolume->value;
    }
    show();
}

void SettingsPanel::update() {
    // What the player moved since the last frame goes to the store.
    if (partVolume && std::fabs(partVolume->value - part_volume_seen_) > 1e-4f) {
        // Reached only after a real move, so a resting scene slider never overwrites a master
        // volume set elsewhere.
        PlayerSettings::set(PlayerSettings::volume_master, percent(partVolume->value));
        part_volume_seen_ = partVolume->value;
    }
    // Sliders of a hidden panel are not refreshed and may hold old values, so they must not reach
    // the store.
    if (panel && panel->active_in_hierarchy()) {
        if (sensitivity) PlayerSettings::set(PlayerSettings::mouse_sensitivity, percent(sensitivity->value));
        if (fov) PlayerSettings::set(PlayerSettings::field_of_view, static_cast<int32_t>(std::lround(fov->value)));
        if (master) {
            PlayerSettings::set(PlayerSettings::volume_master, percent(master->value));
            // While the panel is open its master slider has the last word: the scene slider
            // follows it, and the copied value is marked as seen so that the next frame does not
            // take it for a move.
            put(partVolume, master->value);
            part_volume_seen_ = partVolume ? partVolume->value : -1;
        }
        if (music) PlayerSettings::set(PlayerSettings::volume_music, percent(music->value));
        if (effects) PlayerSettings::set(PlayerSettings::volume_effects, percent(effects->value));
        show();
    }
    // Runs with the panel closed or missing too, so the stored levels apply from the first frame;
    // the master volume is not part of this call.
    rb::Sound::set_mix(PlayerSettings::volume(PlayerSettings::volume_music),
                       PlayerSettings::volume(PlayerSettings::volume_effects));
}

// Writes only to widgets and never to the store. partVolume is left out, so callers that change
// the master volume must update it themselves.
void SettingsPanel::show() {
    put(sensitivity, PlayerSettings::sensitivity());
    put(fov, static_cast<float>(PlayerSettings::get(PlayerSettings::field_of_view)));
    put(master, PlayerSettings::volume(PlayerSettings::volume_master));
    put(music, PlayerSettings::volume(PlayerSettings::volume_music));
    put(effects, PlayerSettings::volume(PlayerSettings::volume_effects));
    set_text(invertText, PlayerSettings::get(PlayerSettings::invert_y) ? "ON" : "OFF");
    set_text(vsyncText, PlayerSettings::get(PlayerSettings::vsync) ? "ON" : "OFF");
    set_text(sensitivityText, std::to_string(PlayerSettings::get(PlayerSettings::mouse_sensitivity)) + "%");
    set_text(fovText, std::to_string(PlayerSettings::get(PlayerSettings::field_of_view)) + "\xC2\xB0");
    static const char* const modes[] = {"WINDOW", "FULLSCREEN", "BORDERLESS"};
    // The stored mode is used directly as an index and has to be 0, 1 or 2; a new mode needs an
    // entry here and a larger modulus in NextMode().
    set_text(modeText, modes[PlayerSettings::get(PlayerSettings::display_mode)]);
    const int32_t r = PlayerSettings::get(PlayerSettings::resolution);
    // A resolution is one packed number that width_of() and height_of() take apart; 0 means the
    // default size and has no dimensions to print.
    set_text(resolutionText, r == 0 ? std::string("DEFAULT")
                                    : std::to_string(PlayerSettings::width_of(r)) + " x " +
                                          std::to_string(PlayerSettings::height_of(r)));
    const int32_t cap = PlayerSettings::get(PlayerSettings::frame_cap);
    set_text(capText, cap == 0 ? std::string("UNCAPPED") : std::to_string(cap) + " FPS");
    std::string g = rb::Graphics::name(rb::Graphics::preset());
    // Shifts each letter to upper case, 'm' to 'M'. This holds only for names made of the letters
    // a to z; a space or digit would become another character.
    for (char& ch : g) ch = static_cast<char>(ch - 'a' + 'A');
    set_text(graphicsText, g);
}

void SettingsPanel::Open() {
    rb::Sound::play("Button");
    if (panel) panel->set_active(true);
    // Fills the sliders before the next update() reads them; the master volume, for one, may have
    // changed through the scene slider while the panel was closed.
    show();
}

// Nothing is saved here, as update() stores the sliders every frame while the panel is open.
void SettingsPanel::Close() {
    rb::Sound::play("Button");
    if (panel) panel->set_active(false);
}

void SettingsPanel::FlipInvertY() {
    rb::Sound::play("Button");
    // Turns 0 into 1 and 1 into 0, which relies on the store holding no other value.
    PlayerSettings::set(PlayerSettings::invert_y, 1 - PlayerSettings::get(PlayerSettings::invert_y));
    show();
}

void SettingsPanel::FlipVsync() {
    rb::Sound::play("Button");
    PlayerSettings::set(PlayerSettings::vsync, 1 - PlayerSettings::get(PlayerSettings::vsync));
    show();
}

void SettingsPanel::NextMode() {
    rb::Sound::play("Button");
    // Steps 0, 1, 2 and back to 0.
    PlayerSettings::set(PlayerSettings::display_mode, (PlayerSettings::get(PlayerSettings::display_mode) + 1) % 3);
    show();
}

void SettingsPanel::NextResolution() {
    rb::Sound::play("Button");
    const int32_t now = PlayerSettings::get(PlayerSettings::resolution);
    constexpr size_t n = std::size(k_sizes);
    size_t at = n - 1;  // an unlisted size steps to the first
    // Finds the current size by its packed value. From 1920 x 1080 at index 3 the step goes to
    // 2560 x 1440 at 4; from the last, index 5, (5 + 1) % 6 wraps to 0.
    for (size_t i = 0; i < n; ++i)
        if (PlayerSettings::resolution_of(k_sizes[i][0], k_sizes[i][1]) == now) at = i;
    const auto& next = k_sizes[(at + 1) % n];
    PlayerSettings::set(PlayerSettings::resolution, PlayerSettings::resolution_of(next[0], next[1]));
    show();
}

void SettingsPanel::NextCap() {
    rb::Sound::play("Button");
    const int32_t now = PlayerSettings::get(PlayerSettings::frame_cap);
    constexpr size_t n = std::size(k_caps);
    // Starting at the last entry sends an unlisted cap to the first: 90 matches nothing, stays at
    // index 5 and steps to 30. The uncapped 0 at the end of the list also wraps to 30.
    size_t at = n - 1;
    for (size_t i = 0; i < n; ++i)
        if (k_caps[i] == now) at = i;
    PlayerSettings::set(PlayerSettings::frame_cap, k_caps[(at + 1) % n]);
    show();
}

void SettingsPanel::NextGraphics() {
    rb::Sound::play("Button");
    auto p = rb::Graphics::preset();
    // The preset is held by rb::Graphics, not PlayerSettings; it steps low, medium, high, and
    // anything else goes to low.
    rb::Graphics::set_preset(p == rb::GraphicsPreset::low      ? rb::GraphicsPreset::medium
                             : p == rb::GraphicsPreset::medium ? rb::GraphicsPreset::high
                                                               : rb::GraphicsPreset::low);
    show();
}

void SettingsPanel::Controls() {
    rb::Sound::play("Button");
    rb::TouchInput::set_controls_shown(true);
}

void SettingsPanel::Defaults() {
    rb::Sound::play("Button");
    // The settings are listed by hand, so a new one on this panel has to be added here to be
    // reset.
    for (const rb::SettingRange* s : {&PlayerSettings::mouse_sensitivity, &PlayerSettings::invert_y,
                                      &PlayerSettings::field_of_view, &PlayerSettings::display_mode,
                                      &PlayerSettings::resolution, &PlayerSettings::vsync, &PlayerSettings::frame_cap,
                                      &PlayerSettings::volume_master, &PlayerSettings::volume_music,
                                      &PlayerSettings::volume_effects})
        PlayerSettings::set(*s, s->def);
    rb::Graphics::set_preset(rb::GraphicsPreset::medium);
    show();
    // show() does not reach the scene slider, so it is moved here and marked as seen.
    put(partVolume, PlayerSettings::volume(PlayerSettings::volume_master));
    part_volume_seen_ = partVolume ? partVolume->value : -1;
}

void SettingsPanel::describe(rb::ClassBuilder<SettingsPanel>& c) {
    c.field("panel", &SettingsPanel::panel)
        .field("sensitivity", &SettingsPanel::sensitivity)
        .field("fov", &SettingsPanel::fov)
        .field("master", &SettingsPanel::master)
        .field("music", &SettingsPanel::music)
        .field("effects", &SettingsPanel::effects)
        .field("partVolume", &SettingsPanel::partVolume)
        .field("sensitivityText", &SettingsPanel::sensitivityText)
        .field("fovText", &SettingsPanel::fovText)
        .field("invertText", &SettingsPanel::invertText)
        .field("modeText", &SettingsPanel::modeText)
        .field("resolutionText", &SettingsPanel::resolutionText)
        .field("vsyncText", &SettingsPanel::vsyncText)
        .field("capText", &SettingsPanel::capText)
        .field("graphicsText", &SettingsPanel::graphicsText);
    c.op("Open", &SettingsPanel::Open)
        .op("Close", &SettingsPanel::Close)
        .op("FlipInvertY", &SettingsPanel::FlipInvertY)
        .op("FlipVsync", &SettingsPanel::FlipVsync)
        .op("NextMode", &SettingsPanel::NextMode)
        .op("NextResolution", &SettingsPanel::NextResolution)
        .op("NextCap", &SettingsPanel::NextCap)
        .op("NextGraphics", &SettingsPanel::NextGraphics)
        .op("Controls", &SettingsPanel::Controls)
        .op("Defaults", &SettingsPanel::Defaults);
}

}  // namespace game
