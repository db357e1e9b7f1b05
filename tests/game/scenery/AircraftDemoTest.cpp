/*
 * Runs a small aircraft showcase frame by frame, with fed input and a recording GUI in place of a
 * real screen, and checks the free camera, the orbit, the hover, the selector and the cinematic
 * against exact times and places. A button press is queued on the GUI and takes effect when the
 * next frame draws, which is why tests run a frame before looking at the result. The selector and
 * the cinematic sit on one object and share the aircraft, and the cinematic switches the selector
 * and both cameras while it runs. Sixty frames make one second, so frame counts stand for times.
 */
#include <gtest/gtest.h>

#include "SceneryFixture.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneComponents.h"
#include "game/scenery/AircraftDemo/CameraController.h"
#include "game/scenery/AircraftDemo/DisplayController.h"
#include "game/scenery/AircraftDemo/Hover.h"
#include "game/scenery/AircraftDemo/Rotate.h"
#include "game/scenery/AircraftDemo/TrackController.h"

namespace game::test {
namespace {

namespace demo = game::AircraftDemo;

// The showcase in small: a free camera under an orbit pivot, a cinematic camera, three
// aircraft (the first two with a landing-gear parameter) and the selector and cinematic.
class AircraftDemoTest : public SceneryTest {
protected:
    // Builds the objects and fills in their fields first, and activates them last, so that the
    // components start with their references already in place. The closing frame lets them start
    // and draws the GUI once.
    void SetUp() override {
        SceneryTest::SetUp();
        GameObject& pivot = object("Pivot");
        orbit = &pivot.add_component<demo::Rotate>();
        orbit->direction = {0, 1, 0};
        orbit->rate = 30;
        // The pivot must stand still until the Orbit button switches this component on.
        orbit->set_enabled(false);
        user = &object("User Camera", &pivot);
        user->add_component<Camera>();
        cam = &user->add_component<demo::CameraController>();
        cinematic = &object("Cinematic Camera");
        cinematic->add_component<Camera>();
        GameObject& show = object("Show");
        display = &show.add_component<demo::DisplayController>();
        for (const char* n : {"Falcon", "Heron", "Kestrel"}) {
            GameObject& a = object(n);
            // Kestrel, the only name with a K, gets no Animator. It stands for an aircraft without
            // landing gear in the button and cinematic tests.
            if (n[0] != 'K') a.add_component<Animator>().parameters = {"Landing Gear"};
            display->vehicles.push_back(TransformRef(&a));
            planes.push_back(&a);
        }
        track = &show.add_component<demo::TrackController>();
        track->userCamera = TransformRef(user);
        track->cinematicCamera = TransformRef(cinematic);
        user->set_active(true);  // the aircraft stay off: the selector shows its choice
        activate(pivot);
        activate(show);
        frames(1);
    }
    // Adds up the aircraft's own active flags, so 1 means that exactly one is shown, whichever it
    // is.
    int active_planes() const {
        int n = 0;
        for (GameObject* p : planes) n += p->active_self();
        return n;
    }
    // Works for the first two aircraft only, as it requires an Animator.
    static bool gear(GameObject& p) { return p.require_component<Animator>().get_bool("Landing Gear"); }
    // Runs whole frames up to the given game time. The small margin covers rounding in the summed
    // frame times: a clock a hair below 2 counts as 2 and does not cost another frame.
    static void until(double game_time) {
        while (Time::time() < game_time - 1e-9) frames(1);
    }
    // The frame after the press is the one that draws the button and acts on it, so the effect can
    // be checked as soon as this returns.
    void press(const std::string& button) {
        gui.press(button);
        frames(1);
    }

    // These pointers do not own anything; the objects and components belong to the scene and are
    // usable only while it lives.
    demo::Rotate* orbit = nullptr;
    demo::CameraController* cam = nullptr;
    demo::DisplayController* display = nullptr;
    demo::TrackController* track = nullptr;
    GameObject* user = nullptr;
    GameObject* cinematic = nullptr;
    // In the same order as display->vehicles, so the selector's index is also the index here.
    std::vector<GameObject*> planes;
};

// mouseLock reads the opposite way round to the cursor's lock: it is true while the cursor is free
// and visible, and false while Fire2 holds the cursor locked for looking.
TEST_F(AircraftDemoTest, LookingIsOnOnlyWhileFire2IsHeld) {
    EXPECT_TRUE(cam->mouseLock);
    EXPECT_TRUE(TouchInput::cursor_visible());
    EXPECT_FALSE(TouchInput::cursor_locked());
    EXPECT_EQ(cam->pivot.object(), &orbit->game_object()) << "its parent, recorded at start";

    TouchInput::feed_axis("Mouse X", 1);
    frames(1);
    EXPECT_NEAR(user->transform().euler_angles().y, 0.0f, 1e-3f) << "no look without Fire2";

    TouchInput::feed_button("Fire2", true);
    frames(10);
    EXPECT_FALSE(cam->mouseLock);
    EXPECT_TRUE(TouchInput::cursor_locked());
    EXPECT_FALSE(TouchInput::cursor_visible());
    const Vec3 e = user->transform().euler_angles();
    EXPECT_GT(e.y, 5.0f) << "yaw follows Mouse X";
    // Euler angles run around the circle, so a roll just under zero may read as nearly 360. Taking
    // the smaller of z and 360 - z accepts both sides.
    EXPECT_LT(std::min(e.z, 360 - e.z), 1e-3f) << "never any roll";

    TouchInput::feed_button("Fire2", false);
    frames(1);
    EXPECT_TRUE(cam->mouseLock);
    EXPECT_TRUE(TouchInput::cursor_visible());
}

TEST_F(AircraftDemoTest, SpaceAndLeftShiftRaiseAndLowerAndTogetherCancel) {
    const float y0 = user->transform().position().y;
    hold("Space");
    frames(60);
    EXPECT_NEAR(user->transform().position().y - y0, 5.0f, 1e-3f) << "speed 5 per second";
    hold("Left Shift");
    frames(60);
    EXPECT_NEAR(user->transform().position().y - y0, 5.0f, 1e-3f) << "both held: no vertical motion";
    // Left Shift stays held and now acts alone: 30 frames at 5 per second take 2.5 off the 5
    // gained before.
    release("Space");
    frames(30);
    EXPECT_NEAR(user->transform().position().y - y0, 2.5f, 1e-3f);
}

TEST_F(AircraftDemoTest, OrbitSpinsThePivotUntilTheNextMovement) {
    press("Orbit");
    EXPECT_TRUE(cam->orbiting);
    EXPECT_TRUE(orbit->is_active_and_enabled());
    // Half a second at 30 degrees a second is about 15 degrees, which clears the limit of 10 with
    // room to spare.
    frames(30);
    EXPECT_GT(angle_between(orbit->transform().rotation(), Quat{}), 10.0f) << "30 degrees a second";

    press("Orbit");
    EXPECT_FALSE(cam->orbiting) << "a second press stops it";
    EXPECT_FALSE(orbit->is_active_and_enabled());

    // Pressed while moving: on for that frame's drawing, off again at the next update.
    TouchInput::feed_axis("Vertical", 1);
    // Movement is already going on when the button is pressed. The update comes before the drawing
    // within a frame, so the press switches the orbit on after that frame's movement check, and
    // the next update switches it off.
    frames(2);
    gui.press("Orbit");
    frames(1);
    EXPECT_TRUE(cam->orbiting);
    EXPECT_TRUE(orbit->is_active_and_enabled());
    frames(1);
    EXPECT_FALSE(cam->orbiting);
    EXPECT_FALSE(orbit->is_active_and_enabled());
    // The place is measured from the bottom of a screen 720 high: the button's top edge lies 110
    // above it.
    const auto* b = drawn("Orbit");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect.x, 20);
    EXPECT_EQ(b->rect.y, 720 - 110);
    EXPECT_EQ(b->rect.w, 100);
    EXPECT_EQ(b->rect.h, 25);
}

TEST_F(AircraftDemoTest, TheShowcaseRotateSpinsAboutItsUnitAxis) {
    GameObject& prop = object("Prop");
    auto& r = prop.add_component<demo::Rotate>();
    r.direction = {0, 0, 4};  // only the axis counts, not its length
    r.rate = 90;
    activate(prop);
    // One second at 90 degrees a second is a quarter turn. If the length of 4 counted, the prop
    // would turn 360 degrees and end up where it began, far from the expected angle.
    frames(60);
    EXPECT_NEAR(angle_between(prop.transform().rotation(), Quat::angle_axis(90, {0, 0, 1})), 0.0f, 0.05f);
}

TEST_F(AircraftDemoTest, HoverReachesTheFarEndAtTwoSecondsAndIsBackAtFour) {
    GameObject& h = object("Hovering");
    h.transform().set_position({1, 2, 3});
    // The fraction of the way out is time times rate, folded back after 1: 0.5 at 1 s, 1 at 2 s
    // and 0 again at 4 s. Times the distance of 2 and added to the starting y of 2, this gives 3,
    // 4 and 2. The direction's length of 3 plays no part.
    auto& hover = h.add_component<demo::Hover>();
    hover.direction = {0, 3, 0};
    hover.distance = 2;
    hover.rate = 0.5f;
    activate(h);
    // The motion follows game time since start, not the time since it was enabled.
    until(1);
    EXPECT_NEAR(h.transform().position().y, 3.0f, 1e-3f) << "halfway at 1 s";
    until(2);
    EXPECT_NEAR(h.transform().position().y, 4.0f, 1e-3f) << "the far end at 2 s";
    until(4);
    EXPECT_NEAR(h.transform().position().y, 2.0f, 1e-3f) << "back at the start at 4 s";
    EXPECT_NEAR(h.transform().position().x, 1.0f, 1e-6f);

    hover.smooth = true;
    EXPECT_NEAR(hover.offset_at(0.5), 0.15625f, 1e-6f) << "eased: p = 0.25 gives 0.25^2 (3 - 0.5)";
    // offset_at gives the fraction of the way, before the distance is applied: 1 here, although
    // the object itself moves 2.
    EXPECT_NEAR(hover.offset_at(2), 1.0f, 1e-6f);

    hover.set_enabled(false);
    h.transform().set_position({0, 10, 0});
    frames(30);
    EXPECT_EQ(h.transform().position(), (Vec3{0, 10, 0})) << "disabled: it stays put";
    hover.smooth = false;
    hover.set_enabled(true);  // at 4.5 s: x = 2.25, a quarter of the way out
    // 2.25 folds to 0.25, which times the distance of 2 is 0.5 above the new base of 10. No frame
    // runs in between, so enabling has to place the object at once.
    EXPECT_NEAR(h.transform().position().y, 10.5f, 1e-3f) << "a new start, where it is now";
}

TEST_F(AircraftDemoTest, SelectionWrapsAroundAndExactlyOneAircraftShows) {
    EXPECT_EQ(display->selection, 0);
    EXPECT_EQ(active_planes(), 1);
    EXPECT_TRUE(planes[0]->active_self()) << "enabled: shows the selection";

    // Stepping below the first aircraft leads to the last, and stepping past the last leads to the
    // first. The aircraft shown before must go off each time, hence the count beside the flag.
    display->DisplaySelection(-1);
    EXPECT_EQ(display->selection, 2);
    EXPECT_TRUE(planes[2]->active_self());
    EXPECT_EQ(active_planes(), 1);
    display->DisplaySelection(3);
    EXPECT_EQ(display->selection, 0);
    EXPECT_TRUE(planes[0]->active_self());
    EXPECT_EQ(active_planes(), 1);

    EXPECT_EQ(display->ClampSelection(-1), 2);
    EXPECT_EQ(display->ClampSelection(3), 0);
    // This is not a remainder: 7 modulo 3 would be 1, but anything past the end goes to the first
    // aircraft. GetName(4) below gives Falcon for the same reason.
    EXPECT_EQ(display->ClampSelection(7), 0);
    EXPECT_EQ(display->ClampSelection(1), 1);
    EXPECT_EQ(display->GetName(-1), "Kestrel");
    EXPECT_EQ(display->GetName(4), "Falcon");
}

TEST_F(AircraftDemoTest, TheSelectorDrawsItsButtonsAndLabelsAtTheirPlaces) {
    gui.set_screen_size(1001, 601);  // odd sizes: the halvings drop the fraction
    frames(1);
    struct Place {
        const char* text;
        float x, y, w, h;
    };
    // Places on the right and at the bottom are distances from those edges: 1001 - 200 is 801, 601
    // - 60 is 541 and 601 - 110 is 491. With Falcon selected, the previous button bears the last
    // name, Kestrel, and the next one Heron.
    const Place places[] = {
        {"Kestrel", 200, 10, 100, 25},           // previous: (1001 - 600) / 2
        {"Heron", 700, 10, 100, 25},             // next: (1001 + 400) / 2
        {"Landing Gear", 20, 541, 100, 25},
        {"Reset", 801, 491, 100, 25},
        {"Exit", 801, 541, 100, 25},
        {"Right Mouse to Look", 20, 10, 200, 20},
        {"WASD to Move", 20, 30, 200, 20},
        {"Esc to Exit Cinematic", 20, 50, 200, 20},
        {demo::DisplayController::k_credit, 801, 10, 200, 20},
        {"Falcon", 400, 10, 200, 25},            // the selected name: (1001 - 200) / 2
        {"Start Cinematic", 20, 80, 200, 25},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text);
        const auto* i = drawn(p.text);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->rect.x, p.x);
        EXPECT_EQ(i->rect.y, p.y);
        EXPECT_EQ(i->rect.w, p.w);
        EXPECT_EQ(i->rect.h, p.h);
        // Only labels are held to the centered black style; the buttons are checked for place and
        // size alone.
        if (i->kind == RecordingGui::Item::label) {
            EXPECT_TRUE(i->style.centered);
            EXPECT_EQ(i->style.color, (Color{0, 0, 0, 1}));
        }
    }
    EXPECT_EQ(drawn("Falcon")->style.font_size, 25);
    EXPECT_EQ(drawn("WASD to Move")->style.font_size, 0);

    // The buttons are named after the neighbouring aircraft. Once Heron is selected, "Falcon" is
    // no longer the title label but the button that leads back.
    press("Heron");
    EXPECT_EQ(display->selection, 1);
    press("Falcon");
    EXPECT_EQ(display->selection, 0);
}

TEST_F(AircraftDemoTest, LandingGearResetAndExitButtons) {
    press("Landing Gear");
    EXPECT_TRUE(gear(*planes[0]));
    press("Landing Gear");
    EXPECT_FALSE(gear(*planes[0]));
    display->DisplaySelection(2);
    // The button has to cope with a selected aircraft that has no Animator, and must not fall back
    // on one of the others.
    press("Landing Gear");  // Kestrel has no animation controller: nothing happens
    EXPECT_FALSE(gear(*planes[0]));
    EXPECT_FALSE(gear(*planes[1]));

    BuildSettings s;
    s.scenes = {"Main_Menu", "BigScene"};
    Platform::set_settings(s);
    std::string asked;
    // Notes which scene was asked for and hands back none, so the test can see the request without
    // having a real menu scene to load.
    Engine::get().scene_factory = [&](const std::string& name) {
        asked = name;
        return nullptr;
    };
    press("Reset");
    EXPECT_EQ(asked, "Main_Menu") << "scene number 0 of the build";
    EXPECT_FALSE(Platform::quit_requested());
    press("Exit");
    EXPECT_TRUE(Platform::quit_requested());
}

TEST_F(AircraftDemoTest, TheCinematicShowsEachAircraftInTurnWithTheGearCueOnce) {
    // Frame k after an aircraft came on, its clock reads k / 60 s; its shot ends at the first
    // frame that reads 28.75 s or more (k = 1725), and in that frame the next one comes on.
    display->DisplaySelection(1);
    // The selection was moved to 1 beforehand, yet the tour begins with aircraft 0. At the end, 1
    // must be showing again, which differs from both the first and the last aircraft of the tour.
    press("Start Cinematic");
    EXPECT_TRUE(track->locked);
    EXPECT_FALSE(TouchInput::cursor_visible());
    EXPECT_FALSE(cam->is_active_and_enabled());
    EXPECT_FALSE(display->is_active_and_enabled());
    EXPECT_FALSE(user->active_self());
    EXPECT_TRUE(cinematic->active_self());
    EXPECT_TRUE(planes[0]->active_self());
    EXPECT_EQ(active_planes(), 1);
    frames(1);
    EXPECT_EQ(drawn("Start Cinematic"), nullptr) << "hidden while it runs";
    EXPECT_EQ(drawn("Orbit"), nullptr) << "the free camera is off";

    // With the frame above this makes 1015 frames, or 16.92 s, just short of the cue at 17 s.
    // Twelve more give 1027 frames, or 17.12 s, just past it.
    frames(1014);  // 16.9 s
    EXPECT_FALSE(gear(*planes[0]));
    frames(12);
    EXPECT_TRUE(gear(*planes[0])) << "lowered once its clock passes 17 s";
    // Raised again by hand: if the cue were repeated in any later frame of this shot, the
    // parameter would be true again at the next check.
    planes[0]->require_component<Animator>().set_bool("Landing Gear", false);
    // 1027 and 697 make 1724, the last frame of the shot; the single frame after it is number
    // 1725, where the next aircraft comes on.
    frames(697);  // 28.73 s
    EXPECT_FALSE(gear(*planes[0])) << "the cue comes once";
    EXPECT_TRUE(planes[0]->active_self());
    frames(1);
    EXPECT_FALSE(planes[0]->active_self());
    EXPECT_TRUE(planes[1]->active_self()) << "the second aircraft after 28.75 s";
    EXPECT_EQ(active_planes(), 1);

    // Each aircraft has its own clock, counted from the frame in which it came on, so 1724 frames
    // again reach the last frame of the shot and one more hands over.
    frames(1724);
    EXPECT_TRUE(gear(*planes[1]));
    EXPECT_TRUE(planes[1]->active_self());
    frames(1);
    EXPECT_TRUE(planes[2]->active_self());
    frames(1724);
    EXPECT_TRUE(planes[2]->active_self()) << "no controller: the full time all the same";
    EXPECT_TRUE(track->locked);
    // After the third shot no aircraft is left, so this frame ends the cinematic and must restore
    // all it changed: both cameras, the camera control, the selector and the cursor.
    frames(1);
    EXPECT_FALSE(track->locked);
    EXPECT_TRUE(user->active_self());
    EXPECT_FALSE(cinematic->active_self());
    EXPECT_TRUE(cam->is_active_and_enabled());
    EXPECT_TRUE(display->is_active_and_enabled());
    EXPECT_TRUE(TouchInput::cursor_visible());
    EXPECT_TRUE(planes[1]->active_self()) << "the selector's choice again";
    EXPECT_EQ(active_planes(), 1);
}

TEST_F(AircraftDemoTest, EscapeEndsTheWholeCinematicInTheFrameItIsPressed) {
    display->DisplaySelection(2);
    press("Start Cinematic");
    // Three seconds in, the first aircraft is still on and well short of its gear cue. Escape must
    // therefore stop the whole tour, not just move on to the second aircraft.
    seconds(3);
    hold("Escape");
    frames(1);
    EXPECT_FALSE(track->locked);
    EXPECT_TRUE(user->active_self());
    EXPECT_FALSE(cinematic->active_self());
    EXPECT_TRUE(cam->is_active_and_enabled());
    EXPECT_TRUE(display->is_active_and_enabled());
    EXPECT_TRUE(planes[2]->active_self());
    EXPECT_EQ(active_planes(), 1);
    EXPECT_FALSE(gear(*planes[1])) << "the later aircraft got no turn";
    // The sequence itself must have ended, or it would go on switching aircraft behind the
    // selector.
    EXPECT_EQ(scene->running_sequences(), 0u);
    // The selector is on again already, but its buttons are looked for only after a further frame
    // has drawn them.
    frames(1);
    EXPECT_NE(drawn("Start Cinematic"), nullptr);
}

}  // namespace
}  // namespace game::test
