// Rebinding in the game: a new control replaces the old one of its device, the names sharing
// a control are reported, the override file written is the one the kit reads at the next
// start, and resetting brings the shipped bindings back.
#include <gtest/gtest.h>

#include <filesystem>

#include "kits/touch/TouchInput.h"
#include "tests/kits/touch/TouchFixture.h"

namespace rb::test {
namespace {

class Bindings : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        rig = write("content/rig.yaml",
                    "format: 1\nbuttons:\n  Fire: [mouse:left, pad:rightshoulder]\n  Jump: [key:Space, pad:a]\n"
                    "  Use: [key:F]\n");
        user = (std::filesystem::path(rig).parent_path().parent_path() / "data-rig.yaml").string();
        ASSERT_TRUE(TouchInput::load_rig(rig, user));
    }
    static std::vector<std::string> of(const std::string& name) {
        for (auto& [n, c] : TouchInput::button_bindings())
            if (n == name) return c;
        return {};
    }
    std::string rig, user;
};

TEST_F(Bindings, ANewKeyReplacesTheKeysOnlyAndConflictsAreNamed) {
    ASSERT_TRUE(TouchInput::bind_button("Jump", "key:F"));
    EXPECT_EQ(of("Jump"), (std::vector<std::string>{"pad:a", "key:F"}));
    EXPECT_EQ(TouchInput::conflicts("Jump"), (std::vector<std::string>{"Use"}));
    EXPECT_EQ(TouchInput::conflicts("Use"), (std::vector<std::string>{"Jump"}));
    // The new binding works at once, through the device path.
    TouchInput::feed_device("key:F", 1);
    frame();
    EXPECT_TRUE(TouchInput::get_button("Jump"));
    TouchInput::feed_device("key:F", 0);
    TouchInput::feed_device("key:Space", 1);
    frame();
    EXPECT_FALSE(TouchInput::get_button("Jump")) << "the old key is no longer Jump";
    // A mouse button counts with the keys; unknown names and controls are refused.
    ASSERT_TRUE(TouchInput::bind_button("Use", "mouse:middle"));
    EXPECT_EQ(of("Use"), (std::vector<std::string>{"mouse:middle"}));
    EXPECT_FALSE(TouchInput::bind_button("Nothing", "key:K"));
    EXPECT_FALSE(TouchInput::bind_button("Use", "mouse:x"));  // motion is no button
}

TEST_F(Bindings, SavedBindingsAreReadAtTheNextStartAndResetRemovesThem) {
    ASSERT_TRUE(TouchInput::bind_button("Jump", "key:J"));
    ASSERT_TRUE(TouchInput::save_bindings());
    ASSERT_TRUE(std::filesystem::exists(user));
    TouchInput::reset();
    ASSERT_TRUE(TouchInput::load_rig(rig, user));
    EXPECT_EQ(of("Jump"), (std::vector<std::string>{"pad:a", "key:J"}));
    EXPECT_EQ(of("Fire"), (std::vector<std::string>{"mouse:left", "pad:rightshoulder"})) << "only changes are kept";
    ASSERT_TRUE(TouchInput::reset_bindings());
    EXPECT_FALSE(std::filesystem::exists(user));
    EXPECT_EQ(of("Jump"), (std::vector<std::string>{"key:Space", "pad:a"}));
}

TEST_F(Bindings, NoOverrideFileMeansNothingIsSaved) {
    ASSERT_TRUE(TouchInput::load_rig(rig));
    ASSERT_TRUE(TouchInput::bind_button("Jump", "key:J"));
    EXPECT_FALSE(TouchInput::save_bindings());
}

}  // namespace
}  // namespace rb::test
