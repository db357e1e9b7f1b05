/*
 * Checks how settings pass through the current preferences store: reading an absent, out-of-range
 * or wrongly typed value still gives a usable number, and setting clamps before it stores. SetUp
 * makes a store in memory current, so the settings calls and the direct Prefs calls meet in the
 * same place and no file is touched.
 */
#include "engine/platform/PlayerSettings.h"

#include <gtest/gtest.h>

#include "engine/prefs/Prefs.h"

namespace rb::test {
namespace {

class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = PrefsStore::in_memory();
        Prefs::set_current(store_.get());
    }
    // The current store is a bare pointer to what store_ owns, so it is withdrawn before store_ is
    // destroyed.
    void TearDown() override { Prefs::set_current(nullptr); }
    std::unique_ptr<PrefsStore> store_;
};

// Defaults when nothing is stored, and what a bad or hand-edited store reads as.
TEST_F(PlayerSettingsTest, StoredValuesOutsideTheirRangeReadAsTheDefault) {
    struct Case {
        const SettingRange& s;
        bool stored;
        int32_t value, want;
    } cases[] = {
        {PlayerSettings::mouse_sensitivity, false, 0, 100},
        {PlayerSettings::mouse_sensitivity, true, 250, 250},
        {PlayerSettings::mouse_sensitivity, true, 0, 100},
        {PlayerSettings::field_of_view, true, 200, 65},
        {PlayerSettings::frame_cap, false, 0, 144},
        {PlayerSettings::frame_cap, true, 0, 0},    // uncapped, as chosen
        {PlayerSettings::frame_cap, true, 5, 30},   // never a slide show
        {PlayerSettings::frame_cap, true, -1, 144},
        {PlayerSettings::display_mode, true, 3, 0},
        {PlayerSettings::volume_master, true, 101, 100},
    };
    for (const Case& c : cases) {
        // A new store for each row, so that a row with stored false really finds its key absent.
        store_ = PrefsStore::in_memory();
        Prefs::set_current(store_.get());
        if (c.stored) Prefs::SetInt(c.s.key, c.value);
        EXPECT_EQ(PlayerSettings::get(c.s), c.want) << c.s.key << " stored as " << c.value;
    }
    Prefs::SetString(PlayerSettings::invert_y.key, "yes");  // a text where a number belongs
    EXPECT_EQ(PlayerSettings::get(PlayerSettings::invert_y), 0);
}

TEST_F(PlayerSettingsTest, SetClampsIntoTheRangeAndStores) {
    PlayerSettings::set(PlayerSettings::mouse_sensitivity, 9000);
    // Read straight from the store, to show that 500 itself was written and not 9000 corrected on
    // reading.
    EXPECT_EQ(Prefs::GetInt(PlayerSettings::mouse_sensitivity.key), 500);
    PlayerSettings::set(PlayerSettings::volume_music, -3);
    EXPECT_EQ(PlayerSettings::get(PlayerSettings::volume_music), 0);
    // Width and height travel in one int32_t, and the clamping in set must leave that packed value
    // intact.
    PlayerSettings::set(PlayerSettings::resolution, PlayerSettings::resolution_of(1920, 1080));
    const int32_t r = PlayerSettings::get(PlayerSettings::resolution);
    EXPECT_EQ(PlayerSettings::width_of(r), 1920);
    EXPECT_EQ(PlayerSettings::height_of(r), 1080);
}

}  // namespace
}  // namespace rb::test
