/*
 * Checks the ocean surface as a sum of sine waves over a level, both on an Ocean directly and
 * through the static lookup that uses the active one and game time. The four wave lists run in
 * parallel, one entry per wave, and are checked when the component wakes. They must therefore be
 * filled in before the object is activated or awake() is called.
 */
#include <gtest/gtest.h>

#include "WaterFixture.h"
#include "kits/water/Ocean.h"

namespace rb::test {
namespace {

class OceanTest : public WaterTest {
protected:
    Ocean& ocean(float level, std::vector<float> amp, std::vector<float> len, std::vector<Vec3> dir,
                 std::vector<float> speed) {
        // Built inactive, so that it wakes with its lists in place.
        GameObject& o = scene->create_object("Sea");
        o.set_active(false);
        o.transform().set_position({0, level, 0});
        Ocean& c = o.add_component<Ocean>();
        c.amplitude = std::move(amp);
        c.length = std::move(len);
        c.direction = std::move(dir);
        c.speed = std::move(speed);
        o.set_active(true);
        return c;
    }
};

TEST_F(OceanTest, SurfaceIsTheLevelPlusTravellingSines) {
    // The first direction is neither level nor of unit length. Its height is dropped and the rest
    // normalised, otherwise x = 2.5 would be half a wave along and not a crest.
    Ocean& o = ocean(2, {0.5f, 0.2f}, {10, 4}, {{2, 0.7f, 0}, {0, 0, 1}}, {2, 1});
    // Second wave: along z only, so it vanishes on z = 0 at t = 0.
    EXPECT_NEAR(o.height_at({2.5f, 0, 0}, 0), 2.5f, 1e-5f) << "a crest a quarter length along x";
    EXPECT_NEAR(o.height_at({7.5f, 9, 0}, 0), 1.5f, 1e-5f) << "a trough; the point's own height plays no part";
    EXPECT_NEAR(o.height_at({0, 0, 1}, 0), 2.2f, 1e-5f);
    for (double t : {0.5, 3.0, 1000.0}) {
        SCOPED_TRACE(t);
        const auto dt = static_cast<float>(t);
        // The point moves with both waves, 2 m/s along x and 1 m/s along z, so it stays on both
        // crests: 2 + 0.5 + 0.2 = 2.7. The tolerance is wider because floats are coarser at
        // coordinates near 2000.
        EXPECT_NEAR(o.height_at({2.5f + 2 * dt, 0, 1 + dt}, t), 2.7f, 1e-3f) << "each crest travels at its speed";
    }
}

TEST_F(OceanTest, TheLiveOceanFollowsGameTimeAndStillWaterIsZero) {
    EXPECT_EQ(Ocean::wave_height({1, 0, 1}), 0.0f) << "no ocean: still water at 0";
    Ocean& o = ocean(-1, {0.3f}, {8}, {{1, 0, 0}}, {3});
    seconds(1.5);
    EXPECT_NEAR(Ocean::wave_height({1, 0, 0}), o.height_at({1, 0, 0}, Time::time()), 1e-6f);
    EXPECT_NE(Ocean::wave_height({1, 0, 0}), Ocean::wave_height({3, 0, 0}));
    o.game_object().set_active(false);
    // With its object inactive the ocean no longer counts, so the answer is 0 and not its level of
    // -1.
    EXPECT_EQ(Ocean::wave_height({1, 0, 0}), 0.0f);
}

TEST_F(OceanTest, WaveListsOfDifferentLengthsAreAContentError) {
    GameObject& g = scene->create_object("Sea", nullptr);
    g.set_active(false);
    Ocean& o = g.add_component<Ocean>();
    o.amplitude = {0.2f, 0.1f};
    o.length = {5};
    o.direction = {{1, 0, 0}, {0, 0, 1}};
    o.speed = {1, 1};
    g.set_active(true);
    // Activation reports the error in the log instead of throwing to the caller. The counts are in
    // the order amplitude, length, direction, speed.
    EXPECT_TRUE(logged("need one entry per wave (got 2, 1, 2, 2)"));
    EXPECT_NEAR(Ocean::wave_height({1, 0, 1}), 0.0f, 1e-6f) << "the waves are left out, the level stays";
}

TEST_F(OceanTest, AWaveNeedsALengthAndAHorizontalDirection) {
    GameObject& g = scene->create_object("Sea");
    Ocean& o = g.add_component<Ocean>();
    o.amplitude = {0.2f};
    o.speed = {1};
    o.length = {0};
    o.direction = {{1, 0, 0}};
    // Calling awake() by hand lets the exception reach the test.
    EXPECT_THROW(o.awake(), ContentError);
    o.length = {4};
    // A direction straight up has nothing left once its height is dropped.
    o.direction = {{0, 1, 0}};
    EXPECT_THROW(o.awake(), ContentError);

    // A good first wave and a bad second one: all or nothing, still water.
    o.amplitude = {0.5f, 0.2f};
    o.speed = {0, 0};
    o.length = {4, 4};
    o.direction = {{1, 0, 0}, {0, 0, 0}};
    EXPECT_THROW(o.awake(), ContentError);
    // Had the first wave been kept, x = 1 would be a quarter of its length of 4, and the height
    // 0.5.
    EXPECT_EQ(o.height_at({1, 0, 0}, 0), 0.0f);
}

}  // namespace
}  // namespace rb::test
