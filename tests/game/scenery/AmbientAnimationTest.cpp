/*
 * Runs the ambient scenery components (lights that blink or follow a wave, rotators, a draggable
 * turntable, a camera zoom) frame by frame and compares the lights and transforms they leave
 * behind with values worked out in the test. A test usually builds an object, adds the component,
 * activates it and runs one frame, so that starting up and capturing originals are over before
 * anything is measured. Game time, time scale, the random sequence and the pointer are global, so
 * each expectation depends on what was set before the frame that is checked. Most checks come in
 * pairs: the effect at normal speed, then what remains of it at time scale 0.
 */
#include <gtest/gtest.h>

#include "SceneryFixture.h"
#include "engine/scene/SceneComponents.h"
#include "game/scenery/CameraZoom.h"
#include "game/scenery/FlickeringLights.h"
#include "game/scenery/FlickeringLightsDimer.h"
#include "game/scenery/Rotate.h"
#include "game/scenery/RotateCube.h"
#include "game/scenery/RotateObjects.h"

namespace game::test {
namespace {

using Wave = FlickeringLightsDimer::enWaveFunctions;
using Channel = FlickeringLightsDimer::enColorchannels;

// Degrees between two rotations, read off the axes they turn (a quaternion's own dot product
// is too coarse in floats for small angles).
double turn_between(const Quat& a, const Quat& b) {
    // Takes the largest turn among the three axes, because an axis lying along the rotation axis
    // does not move at all. For a 25 degree turn about Y, the Y axis gives 0 while X and Z give
    // 25, so the result is 25. For a slanted rotation axis the result is somewhat below the true
    // angle, but it is 0 only when the rotations agree.
    double worst = 0;
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        Vec3 u = a * axis, v = b * axis;
        // atan2 of the cross product's length and the dot product keeps its precision near 0 and
        // does not depend on the vectors' lengths, which would cancel out.
        worst = std::max(worst, std::atan2(static_cast<double>(cross(u, v).length()), static_cast<double>(dot(u, v))));
    }
    return worst * 180 / 3.14159265358979323846;
}

class AmbientTest : public SceneryTest {
protected:
    Light& lamp(GameObject& o, Color c = {0.8f, 0.6f, 0.4f, 1}, float intensity = 2) {
        Light& l = o.add_component<Light>();
        l.color = c;
        l.intensity = intensity;
        return l;
    }
    FlickeringLightsDimer& dimer(Wave w = Wave::sinus, Channel ch = Channel::all) {
        GameObject& o = object("Lamp");
        // The lamp must have its colour and intensity before the frame below runs, since these
        // become the originals that later wave values are multiplied with.
        light = &lamp(o);
        FlickeringLightsDimer& d = o.add_component<FlickeringLightsDimer>();
        d.waveFunction = w;
        d.colorChannel = ch;
        activate(o);
        frames(1);  // captures the colour and intensity, then drives them
        return d;
    }
    // The phase that puts the wave at x (in [0, 1)) at the current game time, frequency 1.
    static void at(FlickeringLightsDimer& d, double x) {
        // Holds only for the game time at the call, so it has to be called again once a frame has
        // run. At time 3.25 with x = 0.75 the phase becomes 0.5, and time plus phase is 3.75,
        // whose fraction is 0.75. A negative phase works too: x = 0.1 gives -0.15 and a sum of
        // 3.10.
        d.frequency = 1;
        d.phase = static_cast<float>(x - (Time::time() - std::floor(Time::time())));
    }
    // The lamp made by the latest dimer() call, null before it. Tests that call lamp() directly
    // use the reference it returns instead.
    Light* light = nullptr;
};

TEST_F(AmbientTest, FlickeringLightsOnWhenTheDrawIsAtMostSpeed) {
    GameObject& o = object("Beacon");
    Light& l = lamp(o);
    auto& f = o.add_component<FlickeringLights>();
    f.flashingLight = CompRef<Light>(&l);
    activate(o);
    ASSERT_TRUE(l.enabled());
    // Activation alone leaves the light on, as the check above shows; it is start() that turns it
    // off.
    f.start();  // as the engine does before the first frame
    EXPECT_FALSE(l.enabled()) << "off before the first frame";

    int dark = 0;
    for (int i = 0; i < 4000; ++i) {
        frames(1);
        ASSERT_GE(f.randomNumber, 0.0f);
        ASSERT_LE(f.randomNumber, 1.0f);
        // The default threshold is 0.95: a draw of 0.95 still lights the lamp, and a higher one
        // leaves it dark for that frame.
        ASSERT_EQ(l.enabled(), f.randomNumber <= 0.95f);
        dark += !l.enabled();
    }
    // A dark frame has a chance of 0.05, so 4000 frames give about 200. The limits are 100 and
    // 400, while the standard deviation is only about 14, so an ordinary random sequence stays
    // well inside them.
    EXPECT_GT(dark, 4000 / 20 / 2);
    EXPECT_LT(dark, 4000 / 20 * 2) << "about one frame in twenty";

    f.speed = 1;
    for (int i = 0; i < 500; ++i) {
        frames(1);
        ASSERT_TRUE(l.enabled()) << "a draw never exceeds 1";
    }
    // Below the lowest possible draw, so even a draw of exactly 0 exceeds it and the light must be
    // off in every frame.
    f.speed = -0.01f;
    Time::set_time_scale(0);
    float last = f.randomNumber;
    int changed = 0;
    for (int i = 0; i < 100; ++i) {
        frames(1);
        ASSERT_FALSE(l.enabled());
        changed += f.randomNumber != last;
        last = f.randomNumber;
    }
    // Not all 100 are demanded, because two draws in a row may happen to be equal.
    EXPECT_GT(changed, 90) << "it keeps drawing at time scale 0";
}

// One sample of a wave: y is the bare value at position x of the period, before amplitude and
// offset are applied.
struct Shape {
    Wave wave;
    double x;
    float y;
};

TEST_F(AmbientTest, WaveShapesAtTheirKeyPoints) {
    FlickeringLightsDimer& d = dimer();
    const Shape shapes[] = {
        {Wave::sinus, 0, 0},         {Wave::sinus, 0.25, 1},      {Wave::sinus, 0.75, -1},
        {Wave::triangle, 0, -1},     {Wave::triangle, 0.25, 0},   {Wave::triangle, 0.5, 1},
        {Wave::triangle, 0.75, 0},   {Wave::square, 0.1, 1},      {Wave::square, 0.6, -1},
        {Wave::square, 0.9, -1},     {Wave::sawtooth, 0.1, 0.1f}, {Wave::sawtooth, 0.75, 0.75f},
        {Wave::inverted_saw, 0.1, 0.9f},  {Wave::inverted_saw, 0.75, 0.25f},
        {static_cast<Wave>(9), 0.3, 1},  // outside the enumeration
    };
    // Neither value is neutral, so the check also covers the scaling: a bare value of -1 must come
    // out as -1 * 2 + 0.5 = -1.5, and the constant 1 of the unknown wave as 2.5.
    d.amplitude = 2;
    d.offset = 0.5f;
    for (const Shape& c : shapes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wave)) + " at " + std::to_string(c.x));
        d.waveFunction = c.wave;
        at(d, c.x);
        EXPECT_NEAR(d.EvalWave(), c.y * 2 + 0.5f, 1e-4f);
    }
}

TEST_F(AmbientTest, WaveRangesAndTheDefaultTwoSecondPeriod) {
    FlickeringLightsDimer& d = dimer();
    // lo_in and hi_in tell whether the wave reaches the limit itself or only comes close to it.
    struct Range {
        Wave wave;
        float lo, hi;
        bool lo_in, hi_in;
    };
    // The sawtooth equals x, which starts at 0 and stays below 1, so its upper limit is open. The
    // inverted one is 1 - x, so there the lower limit is open.
    const Range ranges[] = {
        {Wave::sinus, -1, 1, true, true},      {Wave::triangle, -1, 1, true, true},
        {Wave::square, -1, 1, true, true},     {Wave::sawtooth, 0, 1, true, false},
        {Wave::inverted_saw, 0, 1, false, true}, {Wave::noise, -1, 1, true, true},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(static_cast<int>(r.wave));
        d.waveFunction = r.wave;
        // Both start outside every range in the table, so the first sample replaces them.
        float lo = 10, hi = -10;
        for (int i = 0; i < 400; ++i) {
            // Steps of 1/400 land on the peaks of sinus and triangle at quarter periods and bring
            // the sawtooth up to 0.9975, well within the 0.05 tolerance below.
            at(d, i / 400.0);
            float w = d.EvalWave();
            lo = std::min(lo, w);
            hi = std::max(hi, w);
        }
        EXPECT_GE(lo, r.lo);
        EXPECT_LE(hi, r.hi);
        EXPECT_NEAR(lo, r.lo, 0.05f);
        EXPECT_NEAR(hi, r.hi, 0.05f);
        if (!r.lo_in) {
            EXPECT_GT(lo, r.lo);
        }
        if (!r.hi_in) {
            EXPECT_LT(hi, r.hi);
        }
    }

    // Defaults: sinus, amplitude 1, frequency 0.5: the intensity runs over -1..+1 times the
    // original, with a 2 s period.
    FlickeringLightsDimer fresh;
    EXPECT_EQ(fresh.waveFunction, Wave::sinus);
    EXPECT_EQ(fresh.frequency, 0.5f);
    // The sweep above changed the wave, frequency and phase of the running dimmer, so they are put
    // back before the period is measured.
    d.waveFunction = Wave::sinus;
    d.frequency = 0.5f;
    d.phase = 0;
    const double t0 = Time::time();
    // The sweep ran no frame, so this is still the intensity that the first frame in dimer() set
    // with the default wave at this same game time.
    const float w0 = light->intensity;
    seconds(0.5);
    // The captured intensity of 2 times the bare sinus at frequency 0.5 and phase 0. The same
    // product must return after the full 2 s, because 0.5 * 2 is one whole period.
    EXPECT_NEAR(light->intensity, 2 * std::sin(2 * k_pi * 0.5f * static_cast<float>(Time::time())), 1e-3f);
    seconds(1.5);
    EXPECT_NEAR(Time::time() - t0, 2.0, 1e-9);
    EXPECT_NEAR(light->intensity, w0, 1e-3f) << "a 2 s period";
}

TEST_F(AmbientTest, TheWaveDrivesIntensityAndTheChosenChannel) {
    // Only the chosen channel is computed from the captured colour; the others keep what the light
    // holds at that moment. Red therefore gives 0.8 * 0.5 = 0.4 and leaves 0.2, 0.3 and 0.9 alone,
    // while the case for all channels scales alpha as well, from 1 to 0.5.
    struct Case {
        Channel ch;
        bool intensity;
        Color expect;  // with W = 0.5 and the light's colour changed to (0.1, 0.2, 0.3, 0.9) by others
    };
    const Color orig{0.8f, 0.6f, 0.4f, 1};
    const Case cases[] = {
        {Channel::all, true, {0.4f, 0.3f, 0.2f, 0.5f}},
        {Channel::red, true, {0.4f, 0.2f, 0.3f, 0.9f}},
        {Channel::green, false, {0.1f, 0.3f, 0.3f, 0.9f}},
        {Channel::blue, true, {0.1f, 0.2f, 0.2f, 0.9f}},
        {static_cast<Channel>(7), true, {0.1f, 0.2f, 0.2f, 0.9f}},  // outside: like blue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        // Each case gets a scene of its own. Replacing the scene makes the old pointers stale, so
        // scene is fetched again here and light is set again by dimer().
        Engine::get().set_scene(std::make_unique<Scene>("Lights"));
        scene = Engine::get().scene();
        FlickeringLightsDimer& d = dimer(Wave::sawtooth, c.ch);
        EXPECT_EQ(d.originalColor, orig);
        EXPECT_EQ(d.originalIntensity, 2.0f);
        d.affectsIntensity = c.intensity;
        // Overwrites the light after the capture to show that the wave multiplies the original: 2
        // * 0.5 = 1 is expected, where scaling the current value would give 2.5. With
        // affectsIntensity off, the 5 must survive.
        light->intensity = 5;
        light->color = {0.1f, 0.2f, 0.3f, 0.9f};
        // Sawtooth at x = 0.5 at the next frame's game time.
        d.frequency = 1;
        // at() aims at the current time, but the component reads the clock after it has moved on
        // by one frame of 1/60 s, so the phase is worked out for that later time.
        const double next = Time::time() + 1.0 / 60;
        d.phase = static_cast<float>(0.5 - (next - std::floor(next)));
        frames(1);
        EXPECT_NEAR(light->intensity, c.intensity ? 1.0f : 5.0f, 1e-4f);
        EXPECT_NEAR(light->color.r, c.expect.r, 1e-4f);
        EXPECT_NEAR(light->color.g, c.expect.g, 1e-4f);
        EXPECT_NEAR(light->color.b, c.expect.b, 1e-4f);
        EXPECT_NEAR(light->color.a, c.expect.a, 1e-4f);
    }
}

TEST_F(AmbientTest, NoiseDrawsAfreshForIntensityAndColourAndKeepsGoingAtTimeScaleZero) {
    FlickeringLightsDimer& d = dimer(Wave::noise, Channel::red);
    Random::seed(99);
    const float r1 = Random::value(), r2 = Random::value();
    // Seeding again with the same number replays the sequence, so the frame draws exactly r1 and
    // then r2. The intensity must use the first and the colour the second; noise maps a draw r to
    // 1 - 2r, so 0.25 would give 0.5.
    Random::seed(99);
    frames(1);
    EXPECT_NEAR(light->intensity, 2 * (1 - 2 * r1), 1e-5f);
    EXPECT_NEAR(light->color.r, 0.8f * (1 - 2 * r2), 1e-5f) << "a second, independent draw";

    Time::set_time_scale(0);
    float last = light->intensity;
    int changed = 0;
    for (int i = 0; i < 50; ++i) {
        frames(1);
        changed += light->intensity != last;
        last = light->intensity;
    }
    EXPECT_GT(changed, 45);

    d.waveFunction = Wave::sinus;
    // One frame lets the sinus replace the last noise value; without it the comparison below would
    // start from a random intensity.
    frames(1);
    last = light->intensity;
    frames(30);
    EXPECT_EQ(light->intensity, last) << "a time-based shape stands still with game time";
}

TEST_F(AmbientTest, RotatorsTurnByFrameTimeAndStandStillAtTimeScaleZero) {
    GameObject& a = object("Dish");
    a.add_component<Rotate>();
    GameObject& b = object("Cube");
    auto& cube = b.add_component<RotateCube>();
    GameObject& c = object("Fan");
    auto& fan = c.add_component<RotateObjects>();
    fan.speedX = 30;
    fan.speedY = 60;
    fan.speedZ = 90;
    activate(a);
    activate(b);
    activate(c);
    // The baselines below are taken after this frame, so whatever the first frame turns does not
    // count.
    frames(1);  // the starts
    const Quat a0 = a.transform().rotation(), b0 = b.transform().rotation(), c0 = c.transform().rotation();
    frames(60);
    EXPECT_NEAR(turn_between(a.transform().rotation(), a0 * Quat::angle_axis(25, {0, 1, 0})), 0, 0.01)
        << "Rotate: 25 degrees a second";
    EXPECT_NEAR(turn_between(b.transform().rotation(), b0 * Quat::angle_axis(10, {0, 1, 0})), 0, 0.01)
        << "RotateCube: its default 10";
    Quat want = c0;
    // Turns about different axes do not commute, so sixty steps of (0.5, 1, 1.5) degrees end
    // elsewhere than a single turn of (30, 60, 90). The expectation has to be built up in the same
    // steps as the component's.
    for (int i = 0; i < 60; ++i) want = want * Quat::euler(Vec3{30, 60, 90} * (1.0f / 60));
    EXPECT_NEAR(turn_between(c.transform().rotation(), want), 0, 0.01) << "one Euler turn a frame";

    cube.AdjustSpeed(90);
    const Quat b1 = b.transform().rotation();
    frames(60);
    EXPECT_NEAR(turn_between(b.transform().rotation(), b1 * Quat::angle_axis(90, {0, 1, 0})), 0, 0.01);

    Time::set_time_scale(0);
    const Quat a2 = a.transform().rotation(), b2 = b.transform().rotation(), c2 = c.transform().rotation();
    frames(30);
    EXPECT_LT(turn_between(a.transform().rotation(), a2), 1e-3);
    EXPECT_LT(turn_between(b.transform().rotation(), b2), 1e-3);
    EXPECT_LT(turn_between(c.transform().rotation(), c2), 1e-3);
}

TEST_F(AmbientTest, ADragOnRotateTurnsItByPointerTravelEvenAtTimeScaleZero) {
    GameObject& o = object("Turntable");
    Rotate& r = o.add_component<Rotate>();
    activate(o);
    frames(1);
    EXPECT_EQ(r._sensitivity, 0.4f);
    // With game time stopped the steady spin adds nothing, so all turning measured below comes
    // from the drag.
    Time::set_time_scale(0);
    // The pointer is placed and a frame run before the press, so that the drag starts from a known
    // position.
    TouchInput::feed_pointer({100, 100});
    frames(1);
    r.on_pointer_down();
    const Quat q0 = o.transform().rotation();
    TouchInput::feed_pointer({110, 100});
    frames(1);
    // Minus the pointer's travel times the sensitivity: -(10 + 0) * 0.4 = -4 degrees.
    EXPECT_NEAR(r._rotation.y, -4.0f, 1e-5f);
    EXPECT_EQ(r._mouseOffset, (Vec3{10, 0, 0}));
    EXPECT_NEAR(turn_between(o.transform().rotation(), q0 * Quat::angle_axis(-4, {0, 1, 0})), 0, 1e-3);
    TouchInput::feed_pointer({110, 110});
    frames(1);
    // Offsets count from the previous frame, not from the press: the second move is (0, 10), worth
    // another -4, which makes -8 in total.
    EXPECT_NEAR(turn_between(o.transform().rotation(), q0 * Quat::angle_axis(-8, {0, 1, 0})), 0, 1e-3)
        << "up turns the same way as right";
    frames(5);
    EXPECT_NEAR(turn_between(o.transform().rotation(), q0 * Quat::angle_axis(-8, {0, 1, 0})), 0, 1e-3)
        << "a still pointer adds nothing";
    r.on_pointer_up();
    TouchInput::feed_pointer({300, 300});
    frames(1);
    EXPECT_NEAR(turn_between(o.transform().rotation(), q0 * Quat::angle_axis(-8, {0, 1, 0})), 0, 1e-3);
}

TEST_F(AmbientTest, CameraZoomAtTwoSitsAtMinusTwoTwoTwoInItsParent) {
    GameObject& rig = activate(object("Rig"));
    // Moves the parent off the origin so that local and world positions differ: a local x of -2
    // must appear at 5 - 2 = 3 in the world.
    rig.transform().set_position({5, 0, 0});
    GameObject& eye = object("Eye", &rig);
    auto& z = eye.add_component<CameraZoom>();
    activate(eye);
    frames(1);
    EXPECT_EQ(eye.transform().local_position(), (Vec3{-1, 1, 1})) << "default 1";
    z.AdjustPosition(2);
    frames(1);
    EXPECT_EQ(eye.transform().local_position(), (Vec3{-2, 2, 2}));
    EXPECT_EQ(eye.transform().position(), (Vec3{3, 2, 2}));
}

}  // namespace
}  // namespace game::test
