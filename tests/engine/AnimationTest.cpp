// Keyframed clips: poses between keys, activation changes at their moment, named clips,
// game time, and the content faults a scene can make.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/scene/Animation.h"

namespace rb::test {
namespace {

// Each test loads its scene through load(), which hands it to the engine; at() and the shorthands
// built on it look the object up again on every call, so no test holds a reference across a
// reload. Time moves only through frames(), at 60 frames a second, so 15 frames are a quarter of a
// second of the clip.
class Animations : public EngineTest {
protected:
    // Builds and starts a scene from YAML text.
    void load(const std::string& yaml) {
        ContentRoot root{"/nonexistent"};
        SceneBuild b(root, "T", "format: 1\n" + yaml, "t.yaml");
        // step() returns false until the build has finished, so the loop body has nothing to do.
        while (!b.step(1 << 20)) {
        }
        // A fatal assertion leaves only this helper: after a failed build the new scene is not set
        // and the calling test carries on.
        ASSERT_TRUE(b.ok()) << (b.errors().empty() ? "" : b.errors().front().str());
        Engine::get().set_scene(b.take());
    }
    static GameObject& at(const std::string& path) {
        GameObject* o = Engine::get().require_scene().find_path(path);
        // Throwing lets the helper return a reference and fails the test with the path in the
        // message.
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    static Animation& anim() { return at("/Lid").require_component<Animation>(); }
    static Vec3 pos() { return at("/Lid").transform().local_position(); }
};

// Two clips on a lid: Open raises and tips it over one second and lights the glow half-way;
// Close brings it back and puts the glow out at once.
const char* k_lid = R"(objects:
  - name: Lid
    position: [5, 5, 5]
    components:
      - class: Animation
        clip: Open
        key_clip: [Open, Open, Close, Close]
        key_time: [0, 1, 0, 0.5]
        key_position: [[0, 0, 0], [0, 2, 0], [0, 2, 0], [0, 0, 0]]
        key_rotation: [[0, 0, 0], [-90, 0, 0], [-90, 0, 0], [0, 0, 0]]
        switch_clip: [Open, Close]
        switch_time: [0.5, 0]
        switch_object: [/Glow, /Glow]
        switch_active: [true, false]
  - {name: Glow, active: false}
)";

TEST_F(Animations, DefaultClipMovesBetweenKeysAndSwitchesOnTime) {
    load(k_lid);
    frames(1);
    EXPECT_EQ(pos(), (Vec3{5, 5, 5})) << "nothing moves before play";
    anim().play();
    EXPECT_EQ(pos(), (Vec3{0, 0, 0})) << "the first key applies at once";
    // A quarter of the way through Open: 2 * 0.25 gives a height of 0.5, and -90 * 0.25 a tilt of
    // -22.5 degrees.
    frames(15);
    EXPECT_NEAR(pos().y, 0.5f, 1e-4f);
    EXPECT_NEAR(angle_between(at("/Lid").transform().local_rotation(), Quat::euler({-22.5f, 0, 0})), 0, 0.05f);
    // 29 frames after play() are 0.483 s, just short of the change at 0.5 s; the next frame
    // reaches it.
    frames(14);
    EXPECT_FALSE(at("/Glow").active_self());
    frames(1);
    EXPECT_TRUE(at("/Glow").active_self());
    frames(30);
    EXPECT_NEAR(pos().y, 2, 1e-4f);
    EXPECT_FALSE(anim().is_playing());
    frames(30);
    EXPECT_NEAR(pos().y, 2, 1e-4f) << "holds the last key";
}

TEST_F(Animations, NamedClipPlaysOnlyItsOwnKeys) {
    load(k_lid);
    frames(1);
    // The scene starts with the glow off, so it is lit first; otherwise the check below would hold
    // without any change being made.
    at("/Glow").set_active(true);
    anim().play_clip("Close");
    EXPECT_FALSE(at("/Glow").active_self()) << "a change at time 0 happens at once";
    EXPECT_NEAR(pos().y, 2, 1e-4f);
    frames(30);
    EXPECT_NEAR(pos().y, 0, 1e-4f);
    EXPECT_FALSE(anim().is_playing());
    EXPECT_FLOAT_EQ(anim().clip_length("Open"), 1);
    EXPECT_FLOAT_EQ(anim().clip_length("Close"), 0.5f);
}

TEST_F(Animations, PlayingRestartsAndRunsInGameTimeWhileActive) {
    load(k_lid);
    frames(1);
    anim().play();
    // Half-way through Open the lid is up; playing again must put it back on the first key without
    // waiting for a frame.
    frames(30);
    anim().play();
    EXPECT_EQ(pos(), (Vec3{0, 0, 0}));
    Time::set_time_scale(0);
    frames(60);
    EXPECT_EQ(pos(), (Vec3{0, 0, 0}));
    Time::set_time_scale(1);
    // Open lasts 60 frames, so a clip that ran on while its object was inactive would have ended
    // by the is_playing() check.
    at("/Lid").set_active(false);
    frames(60);
    EXPECT_TRUE(anim().is_playing());
    at("/Lid").set_active(true);
    frames(60);
    EXPECT_NEAR(pos().y, 2, 1e-4f);
}

TEST_F(Animations, PlaysAutomaticallyWhenAsked) {
    // No key_clip list is given, and the keys still play as the clip named by clip.
    load(R"(objects:
  - name: Lid
    components:
      - {class: Animation, clip: Up, play_automatically: true, key_time: [0, 0.5], key_scale: [[1, 1, 1], [3, 3, 3]]}
)");
    // 30 frames cover the half second; one more leaves room for the frame in which the component
    // starts.
    frames(31);
    EXPECT_NEAR(at("/Lid").transform().local_scale().x, 3, 1e-4f);
}

TEST_F(Animations, ContentFaultsAreContentErrors) {
    load(R"(objects:
  - name: Lid
    components:
      - {class: Animation, clip: Open, key_time: [0, 1], key_position: [[0, 0, 0]]}
  - name: Bare
    components:
      - {class: Animation}
)");
    // Two times but one position: the scene loads without error, and the mismatch is thrown only
    // by play(). Adding the second position below mends it on the live component.
    frames(1);
    EXPECT_THROW(anim().play(), ContentError);
    anim().key_position.push_back({0, 1, 0});
    EXPECT_NO_THROW(anim().play());
    EXPECT_THROW(anim().play_clip("Shut"), ContentError);
    EXPECT_THROW(at("/Bare").require_component<Animation>().play(), ContentError);

    // A change whose object was destroyed: one error, the rest of the clip goes on.
    load(k_lid);
    frames(1);
    // The frame after destroy() lets the removal happen before the clip starts.
    Engine::get().require_scene().destroy(at("/Glow"));
    frames(1);
    anim().play();
    // 31 frames pass the change due at 0.5 s; the 30 after them pass the end of the clip at 1 s.
    frames(31);
    EXPECT_TRUE(logged("the object of change 0 is gone"));
    frames(30);
    EXPECT_NEAR(pos().y, 2, 1e-4f);
}

}  // namespace
}  // namespace rb::test
