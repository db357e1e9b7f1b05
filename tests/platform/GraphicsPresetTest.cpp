/*
 * Checks how the graphics preset is chosen: from a run override if one is set, else from the
 * stored preference, else medium. Every test gets its own in-memory store, made the current one in
 * SetUp. The override and the current store are global state, so both are cleared before and after
 * as needed, and the store is unhooked before the fixture frees it.
 */
#include "engine/platform/GraphicsPreset.h"

#include <gtest/gtest.h>

#include "engine/prefs/Prefs.h"

namespace rb::test {
namespace {

class GraphicsPresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = PrefsStore::in_memory();
        Prefs::set_current(store_.get());
        Graphics::set_run_override(std::nullopt);
    }
    void TearDown() override {
        Graphics::set_run_override(std::nullopt);
        Prefs::set_current(nullptr);
    }
    std::unique_ptr<PrefsStore> store_;
};

TEST_F(GraphicsPresetTest, StoredChoiceRoundTripsAndBadValuesFallBackToMedium) {
    EXPECT_EQ(Graphics::preset(), GraphicsPreset::medium);  // nothing stored
    for (GraphicsPreset p : {GraphicsPreset::low, GraphicsPreset::high, GraphicsPreset::medium}) {
        Graphics::set_preset(p);
        EXPECT_EQ(Graphics::preset(), p);
        EXPECT_EQ(Prefs::GetString(k_graphics_preset_key), Graphics::name(p));
    }
    // Names must match exactly: other case or a trailing space counts as unknown.
    for (const char* bad : {"", "ultra", "LOW", "low "}) {
        Prefs::SetString(k_graphics_preset_key, bad);
        EXPECT_EQ(Graphics::preset(), GraphicsPreset::medium) << '"' << bad << '"';
    }
}

TEST_F(GraphicsPresetTest, RunOverrideWinsWithoutTouchingTheStore) {
    Graphics::set_preset(GraphicsPreset::high);
    Graphics::set_run_override(GraphicsPreset::low);
    EXPECT_EQ(Graphics::preset(), GraphicsPreset::low);
    EXPECT_EQ(Prefs::GetString(k_graphics_preset_key), "high");
    Graphics::set_run_override(std::nullopt);
    EXPECT_EQ(Graphics::preset(), GraphicsPreset::high);
    // A choice in the settings shows at once, even in a run started with an override.
    Graphics::set_run_override(GraphicsPreset::low);
    // Setting a preset also ends the override; otherwise the next read would still give low.
    Graphics::set_preset(GraphicsPreset::medium);
    EXPECT_EQ(Graphics::preset(), GraphicsPreset::medium);
    EXPECT_EQ(Prefs::GetString(k_graphics_preset_key), "medium");
}

}  // namespace
}  // namespace rb::test
