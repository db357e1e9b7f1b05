// The level pictures: a real level drawn from above, checked where the picture must show the
// spawn, the enemies and the numbered steps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LevelMap.h"
#include "engine/core/Log.h"
#include "tests/common/TempDir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace rb::test {
namespace {

// Runs run_map() as the command line would, with its console output captured, then loads the PNG
// it wrote and counts pixels of exact colours to see that each kind of mark was drawn. The second
// test covers the exit codes and messages of refused calls. The pixel counts are lower bounds, so
// marks may move or grow without breaking the test.
int count(const unsigned char* px, int n, unsigned char r, unsigned char g, unsigned char b) {
    int k = 0;
    // `n` counts pixels, not bytes: each takes three bytes, so 1024 x 1024 pixels span 3145728
    // bytes. Blended edge pixels do not match.
    for (int i = 0; i < n; ++i) k += px[i * 3] == r && px[i * 3 + 1] == g && px[i * 3 + 2] == b;
    return k;
}

TEST(LevelMap, DrawsALevelWithItsSpawnEnemiesAndSteps) {
    Log::set_echo(false);
    TempDir tmp("rb-map");
    const std::string file = (tmp.path() / "l7.png").string();
    Options o;
    testing::internal::CaptureStdout();
    const int rc = run_map(o, "Level07", file);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
    // Four enemy groups and six bombs.
    EXPECT_NE(out.find("Level7 of GamePlay, 10 objective step(s)"), std::string::npos) << out;
    int w = 0, h = 0, ch = 0;
    // The last argument forces three channels, which count() relies on; `ch` receives the number
    // stored in the file.
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &ch, 3);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    EXPECT_GT(count(px, w * h, 250, 250, 250), 20) << "the spawn arrow";
    // At least 60 pixels per enemy, 300 in all. The sum is over the whole picture, so it does not
    // prove that each one is visible.
    EXPECT_GT(count(px, w * h, 235, 50, 45), 5 * 60) << "group 0's five enemies";
    EXPECT_GT(count(px, w * h, 250, 215, 60), 10 * 200) << "ten step discs";
    EXPECT_GT(count(px, w * h, 255, 150, 40), 20) << "the bombs' zones";
    stbi_image_free(px);
}

// Code 2 means the level was refused, code 1 that the level was found but the picture could not be
// written. One capture spans the three calls.
TEST(LevelMap, RefusesAnUnknownLevel) {
    Log::set_echo(false);
    Options o;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_map(o, "Level22", "/nonexistent/x.png"), 2);
    EXPECT_EQ(run_map(o, "../x", "/nonexistent/x.png"), 2);
    EXPECT_EQ(run_map(o, "3", "/nonexistent/dir/x.png"), 1) << "an unwritable file";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no level \"Level22\""), std::string::npos) << err;
    EXPECT_NE(err.find("cannot write /nonexistent/dir/x.png"), std::string::npos) << err;
}

}  // namespace
}  // namespace rb::test
