/*
 * Checks scene loading through a loading scene, using small content folders written to disk for
 * each test. load_level() takes the target, whether to hold it until activation, and the loading
 * scene; later frames switch to the loading scene, build the target and activate it. With manual
 * activation the target is held, an event is raised once, and activate_scene() lets it in. Two
 * probe components make this visible: one subscribes to the event from the loading scene, the
 * other numbers each scene instance. SceneLoading and the probes keep static state, so set-up and
 * tear-down have to reset it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <unistd.h>

#include "kits/loading/SceneLoading.h"
#include "kits/registry/KitComponents.h"
#include "tests/engine/Fixture.h"

namespace rb::test {
namespace {

// Stands in for a loading scene's prompt: listens for the waiting-to-activate event from
// its start() and, when told to, activates as soon as it is raised.
class ReadyProbe : public Component {
public:
    // Static, because the probe is built by the scene loader and the tests hold no pointer to it.
    // The count adds up over all instances until the next set-up.
    static inline int raised = 0;
    static inline bool activate_in_handler = false;
    static inline bool activate_on_update = false;
    // Kept for each instance, so the probe of a newly built loading scene waits for its own event.
    bool ready = false;
    void start() override {
        SceneLoading::on_waiting_to_activate([this] {
            ++raised;
            // The flag is set before any activation, so the probe's state is complete whatever
            // that call leads to.
            ready = true;
            if (activate_in_handler) SceneLoading::activate_scene();
        });
    }
    void update() override {
        if (ready && activate_on_update) SceneLoading::activate_scene();
    }
    static void describe(ClassBuilder<ReadyProbe>&) {}
};

// Which scene instance is this: every build gets a new number.
class Marker : public Component {
public:
    // Set-up does not reset this, so tests compare serials with one another and never with a fixed
    // number.
    static inline int made = 0;
    int serial = 0;
    void awake() override { serial = ++made; }
    static void describe(ClassBuilder<Marker>&) {}
};

class Loading : public EngineTest {
protected:
    std::filesystem::path dir;

    // The order matters: classes are registered and files written before the kit reads the folder,
    // and the scene factory is set before Origin is built with it.
    void SetUp() override {
        EngineTest::SetUp();
        ClassRegistry::add<ReadyProbe>("ReadyProbe");
        ClassRegistry::add<Marker>("Marker");
        ReadyProbe::raised = 0;
        ReadyProbe::activate_in_handler = ReadyProbe::activate_on_update = false;
        // ctest runs each test in its own process, side by side: each gets its own folder.
        dir = std::filesystem::path(testing::TempDir()) /
              ("loading_content_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was stopped early may have left a folder of the same name, as process ids are
        // used again.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        // Three names are there to fail in different ways. Missing is listed but has no file,
        // Broken has a file that names an unregistered class, and Unlisted, written below, has a
        // file but is not in this list.
        write("settings.yaml",
              "format: 1\nscenes: [Origin, Loading, Target, Big, Broken, Missing, Other]\n");
        write("scenes/Origin.yaml", "format: 1\nobjects:\n  - {name: Here, components: [{class: Marker}]}\n");
        write("scenes/Other.yaml", "format: 1\nobjects:\n  - {name: Other}\n");
        write("scenes/Loading.yaml", "format: 1\nobjects:\n  - {name: Prompt, components: [{class: ReadyProbe}]}\n");
        write("scenes/Target.yaml", "format: 1\nobjects:\n  - {name: Goal, components: [{class: Marker}]}\n"
                                    "  - {name: Two}\n  - {name: Three}\n");
        write("scenes/Unlisted.yaml", "format: 1\nobjects:\n  - {name: Nope}\n");
        write("scenes/Broken.yaml", "format: 1\nobjects:\n  - {name: X, components: [{class: NoSuchClass}]}\n");
        std::string big = "format: 1\nobjects:\n";
        // Three thousand objects make the build last several frames, which the tests of progress
        // and of interrupted loads depend on.
        for (int i = 0; i < 3000; ++i) big += "  - {name: O" + std::to_string(i) + ", components: [{class: Counter}]}\n";
        write("scenes/Big.yaml", big);

        SceneLoading::reset();
        install_loading_kit({true, dir.string(), ""});
        // The program's scene source: listed scenes, built whole.
        ContentRoot root(dir);
        // The root is captured by value because the factory is called long after this function has
        // returned.
        Engine::get().scene_factory = [root](const std::string& name) -> std::unique_ptr<Scene> {
            if (name == "Unlisted") return nullptr;
            return load_scene(root, name);
        };
        Engine::get().set_scene(Engine::get().build_scene("Origin"));
    }
    // Loading is reset before the folder is removed, so that no load is still under way when its
    // files go.
    void TearDown() override {
        SceneLoading::reset();
        EngineTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // this returns. The folder must exist already, as a stream does not create it.
    void write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    static std::string scene() { return Engine::get().scene() ? Engine::get().scene()->name() : "none"; }
    // Frames until `name` is active (or `limit` passed); returns the count.
    static int frames_until(const std::string& name, int limit = 100) {
        // Gives 0 if the scene is active already, and the limit if it never came, which the
        // callers' upper bounds then catch.
        int n = 0;
        while (scene() != name && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(Loading, ShowsTheLoadingSceneThenActivatesTheTargetWithProgressRising) {
    SceneLoading::load_level("Big", false, "Loading");
    EXPECT_EQ(scene(), "Origin") << "the asking component goes on in its own scene";
    EXPECT_TRUE(SceneLoading::loading());
    EXPECT_EQ(SceneLoading::progress(), 0);
    frames(1);
    EXPECT_EQ(scene(), "Loading");
    std::vector<int> seen{SceneLoading::progress()};
    // Starts at 1 to count the frame already run above.
    int n = 1;
    for (; scene() == "Loading" && n < 60; ++n) {
        frames(1);
        // Also records the value after the frame that activates Big, so the last entry is the 100
        // of a finished load.
        seen.push_back(SceneLoading::progress());
    }
    EXPECT_EQ(scene(), "Big");
    EXPECT_LE(n, 30) << "headless, any scene loads within 30 frames";
    EXPECT_EQ(Engine::get().scene()->object_count(), 3000u);
    EXPECT_FALSE(SceneLoading::loading());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(std::set<int>(seen.begin(), seen.end()).size(), 10u) << "the progress moves frame by frame";
    EXPECT_EQ(ReadyProbe::raised, 0) << "no waiting event without manual activation";
}

TEST_F(Loading, ManualActivationHoldsTheTargetAndRaisesTheEventOnce) {
    SceneLoading::load_level("Target", true, "Loading");
    EXPECT_LE(frames_until("Loading"), 1);
    // Far more frames than three small objects need, so the target is still out only because it is
    // held. The event must not be raised again in the meantime.
    frames(60);
    EXPECT_EQ(scene(), "Loading") << "held until asked";
    EXPECT_EQ(ReadyProbe::raised, 1);
    EXPECT_EQ(SceneLoading::progress(), 100);
    EXPECT_TRUE(SceneLoading::loading());

    ReadyProbe::activate_on_update = true;  // the prompt's key press, from its update()
    frames(1);
    EXPECT_EQ(scene(), "Target");
    EXPECT_EQ(ReadyProbe::raised, 1);
    EXPECT_FALSE(SceneLoading::loading());
    // Must do nothing: no load is left to activate, and the scene stays as it is.
    SceneLoading::activate_scene();  // a second press with nothing held
    frames(2);
    EXPECT_EQ(scene(), "Target");
}

TEST_F(Loading, ActivatingFromInsideTheEventWaitsForTheFrameBoundary) {
    ReadyProbe::activate_in_handler = true;
    // The handler activates while the event is still being raised; the switch must not destroy the
    // calling probe at that point.
    SceneLoading::load_level("Target", true, "Loading");
    EXPECT_LE(frames_until("Target"), 30);
    EXPECT_EQ(ReadyProbe::raised, 1);
}

TEST_F(Loading, ANewLoadDropsTheSubscribersOfTheOldOne) {
    SceneLoading::load_level("Big", true, "Loading");
    frames(3);  // the prompt has subscribed; Big is still building
    ASSERT_EQ(scene(), "Loading");
    // If Big were finished already, its event could have been raised before the second load, and
    // the counts below would prove nothing.
    ASSERT_LT(SceneLoading::progress(), 100);
    int old_calls = 0;
    SceneLoading::on_waiting_to_activate([&] { ++old_calls; });
    // Asked from the loading scene itself, so a second instance of that scene replaces the first,
    // and its probe subscribes anew.
    SceneLoading::load_level("Target", true, "Loading");
    frames(40);
    EXPECT_EQ(old_calls, 0);
    EXPECT_EQ(ReadyProbe::raised, 1) << "only the fresh loading scene's prompt hears the new load";
    SceneLoading::activate_scene();
    frames(1);
    EXPECT_EQ(scene(), "Target");
}

TEST_F(Loading, ASubscriberIsNeverCalledAfterItsSceneEnded) {
    SceneLoading::load_level("Target", true, "Loading");
    int origin_calls = 0;
    // Subscribed after load_level(), because a new load drops earlier subscribers and the test
    // would then pass without the scene's end playing any part.
    SceneLoading::on_waiting_to_activate([&] { ++origin_calls; });  // from Origin, which ends
    frames(40);
    // Shows that the event was raised, so the zero below is not just silence.
    EXPECT_EQ(ReadyProbe::raised, 1);
    EXPECT_EQ(origin_calls, 0);
}

TEST_F(Loading, AFailedTargetReturnsToAFreshAskingScene) {
    struct Case {
        const char* target;
        const char* error;  // a line logged before the return
    };
    const Case cases[] = {
        {"Unlisted", "scene \"Unlisted\" is not in the build's scene list"},
        {"Missing", "no such scene"},
        {"Broken", "unknown class \"NoSuchClass\""},
    };
    for (const Case& c : cases) {
        // Each row must find its own messages, not those of the row before.
        Log::clear();
        // Every row starts in Origin, since the row before has returned there. A higher serial
        // afterwards shows that the scene was built again and not kept.
        int before = Engine::get().scene()->find("Here")->get_component<Marker>()->serial;
        SceneLoading::load_level(c.target, true, "Loading");
        frames(30);
        EXPECT_EQ(scene(), "Origin") << c.target;
        EXPECT_TRUE(logged(c.error)) << c.target;
        EXPECT_TRUE(logged(std::string("scene \"") + c.target + "\" could not be loaded; returning to \"Origin\""));
        EXPECT_GT(Engine::get().scene()->find("Here")->get_component<Marker>()->serial, before) << "rebuilt";
        EXPECT_FALSE(SceneLoading::loading());
        // A failed load also ends at 100, so progress alone does not tell success from failure.
        EXPECT_EQ(SceneLoading::progress(), 100);
        EXPECT_EQ(ReadyProbe::raised, 0);
    }
}

TEST_F(Loading, AMissingLoadingSceneGoesStraightToTheTarget) {
    // Manual activation is asked for, yet nothing could ever call for it without the prompt, so
    // holding the target would leave the player stuck.
    SceneLoading::load_level("Target", true, "Unlisted");
    frames(1);
    EXPECT_EQ(scene(), "Target") << "with no prompt on screen the target is not held";
    EXPECT_TRUE(logged("loading scene \"Unlisted\" could not be loaded; loading \"Target\" without it"));
}

TEST_F(Loading, ADirectSceneChangeAbandonsTheLoad) {
    SceneLoading::load_level("Big", false, "Loading");
    // Three frames bring up the loading scene while Big is still building, so the change below
    // interrupts a load in progress.
    frames(3);
    Engine::get().request_scene("Other");
    frames(40);
    EXPECT_EQ(scene(), "Other");
    EXPECT_FALSE(SceneLoading::loading());
    EXPECT_TRUE(logged("loading of scene \"Big\" abandoned: another scene was started"));
}

TEST_F(Loading, UnreadableBuildSettingsFailEveryLoadClearly) {
    std::filesystem::remove(dir / "settings.yaml");
    // The kit was installed while the file still existed, so the content is set again to make it
    // read the settings now and report the failure.
    EXPECT_FALSE(SceneLoading::set_content(dir.string()));
    SceneLoading::load_level("Target", false, "Loading");
    frames(2);
    // Neither the loading scene nor the target comes up.
    EXPECT_EQ(scene(), "Origin");
    EXPECT_TRUE(logged("cannot load scene \"Target\": the build settings could not be read"));
}

}  // namespace
}  // namespace rb::test
