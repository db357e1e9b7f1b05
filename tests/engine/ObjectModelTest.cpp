/*
 * Builds small scenes in code and checks how the engine treats their objects and components, along
 * with transforms, step timing and random numbers. Probe components write their life-cycle calls
 * to one shared list, g_calls, and count their frame calls. A test typically sets up objects,
 * clears the list, changes something or runs frames, then compares the list and the counters.
 * Destruction takes effect only at the end of a frame, so a test must run a frame before it checks
 * for the result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Fixture.h"

namespace rb::test {
namespace {

// Shared by all Probes, so it shows the order of calls across objects as well as within one. It
// outlives a single test, which is why SetUp empties it.
std::vector<std::string> g_calls;

// Records every life-cycle call it receives.
class Probe : public Component {
public:
    // The hooks read the label when they run, so a test that checks names must set it before the
    // first hook fires.
    std::string label = "p";
    ObjectRef other;
    void awake() override { g_calls.push_back(label + ".awake"); }
    void on_enable() override { g_calls.push_back(label + ".enable"); }
    void start() override { g_calls.push_back(label + ".start"); }
    void update() override { ++updates; }
    void fixed_update() override { ++fixed; }
    void on_disable() override { g_calls.push_back(label + ".disable"); }
    void on_destroy() override { g_calls.push_back(label + ".destroy"); }
    // Frame calls are counted, not logged, so the exact lists expected from g_calls do not depend
    // on how many frames ran.
    int updates = 0, fixed = 0;
    static void describe(ClassBuilder<Probe>& c) { c.field("label", &Probe::label).field("other", &Probe::other); }
};

// Fails in each update, to show that one component's exception does not stop the others.
class Thrower : public Component {
public:
    int after = 0;
    void update() override {
        throw ContentError("no active object named \"Objective4\"");
    }
    static void describe(ClassBuilder<Thrower>&) {}
};

class ObjectModel : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ClassRegistry::add<Probe>("Probe");
        ClassRegistry::add<Thrower>("Thrower");
        g_calls.clear();
    }
};

// The three objects cover the three cases: A is active with an enabled component, B is inactive,
// and C is active with a disabled component.
TEST_F(ObjectModel, LifeCycleOrderAndOnlyActiveEnabledComponentsStart) {
    auto scene = std::make_unique<Scene>("S");
    GameObject& a = scene->create_object("A");
    auto& pa = a.add_component<Probe>();
    pa.label = "a";
    GameObject& b = scene->create_object("B");
    b.set_active(false);
    b.add_component<Probe>().label = "b";
    GameObject& c = scene->create_object("C");
    auto& pc = c.add_component<Probe>();
    pc.label = "c";
    pc.set_enabled(false);
    EXPECT_TRUE(g_calls.empty()) << "nothing runs before the scene begins";

    // Moving the pointer hands over ownership but leaves the Scene where it is, so the references
    // taken above stay valid.
    Engine::get().set_scene(std::move(scene));
    // C is awakened although its component is disabled, but gets no enable. B gets neither call
    // until its object becomes active.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable", "c.awake"}));
    g_calls.clear();
    // The start call waits for the first frame and is followed by an update in that same frame,
    // hence one update already.
    EngineTest::frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start"}));
    EXPECT_EQ(pa.updates, 1);
    EXPECT_EQ(pc.updates, 0);

    g_calls.clear();
    Engine::get().scene()->require("A");  // found while active
    // The first activation runs the awake that B missed when the scene began. No frame runs from
    // here on, so no b.start appears in the lists.
    b.set_active(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.awake", "b.enable"}));
    g_calls.clear();
    b.set_active(false);
    b.set_active(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.disable", "b.enable"})) << "awake happens once";
}

// An object's own flag and its state in the hierarchy are separate: switching off the parent hides
// the child from find and from updates without touching the child's own flag.
TEST_F(ObjectModel, ActiveInHierarchyDrivesFindAndUpdates) {
    Scene& s = new_scene();
    GameObject& parent = s.create_object("Parent");
    GameObject& child = s.create_object("Child", &parent);
    auto& p = child.add_component<Probe>();
    frames(1);
    EXPECT_EQ(s.find("Child"), &child);
    parent.set_active(false);
    EXPECT_TRUE(child.active_self());
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_EQ(s.find("Child"), nullptr);
    int before = p.updates;
    frames(3);
    EXPECT_EQ(p.updates, before) << "inactive objects get no frames";
    // Re-parenting under an active object brings it back.
    GameObject& other = s.create_object("Other");
    // The child's own flag was still set, so an active parent is enough to bring it back. Its
    // count resumes from the old value, which shows the component was kept.
    child.set_parent(&other);
    EXPECT_EQ(s.find("Child"), &child);
    frames(1);
    EXPECT_EQ(p.updates, before + 1);
}

// No per-frame work of its own: the scene's walks stop visiting it.
class Idle : public Component {
public:
    static void describe(ClassBuilder<Idle>&) {}
};
// Derives from a class without frame work but adds some, so a skip learned for Idle must not be
// applied to classes below it.
class BusyAfterAll : public Idle {
public:
    void fixed_update() override { ++fixed; }
    int fixed = 0;
};

TEST_F(ObjectModel, ComponentsWithoutPerFrameWorkAreSkippedAndTheOthersKeepTheirCalls) {
    Scene& s = new_scene();
    auto& p1 = s.create_object("P1").add_component<Probe>();
    GameObject& idle = s.create_object("Idle");
    idle.add_component<Idle>();
    auto& busy = idle.add_component<BusyAfterAll>();
    auto& p2 = s.create_object("P2").add_component<Probe>();
    frames(6);
    EXPECT_EQ(p1.updates, 6);
    EXPECT_EQ(p2.updates, 6);
    // Compared with p1 rather than a fixed number, because how many physics steps fall into six
    // frames depends on the frame length.
    EXPECT_EQ(busy.fixed, p1.fixed) << "a class below an idle one that does work gets its calls";
    EXPECT_GT(busy.fixed, 0);

    // The idle ones leave the list and the rest close up; newcomers join at the end.
    idle.set_active(false);
    // Idle is inactive for this frame alone, so the later comparison of busy with p1 holds only if
    // no physics step falls in it. With about 50 steps to 60 frames, roughly one frame in six has
    // none, so changing the frame counts here can break the test.
    frames(1);
    auto& p3 = s.create_object("P3").add_component<Probe>();
    idle.set_active(true);
    frames(6);
    // 6 frames, then 1 with idle switched off, then 6 more make 13. P3 was added after the seventh
    // frame and sees only the last 6.
    EXPECT_EQ(p1.updates, 13);
    EXPECT_EQ(p2.updates, 13) << "the skip stays with the component, not its old place";
    EXPECT_EQ(p3.updates, 6);
    EXPECT_EQ(busy.fixed, p1.fixed);
    EXPECT_EQ(p2.fixed, p1.fixed);
}

// Among active objects of the same name, find returns the one created first. Switching it off or
// renaming it uncovers the next one.
TEST_F(ObjectModel, FindByNameFollowsRenameDestroyAndCreationOrder) {
    Scene& s = new_scene();
    GameObject& first = s.create_object("Enemy");
    GameObject& second = s.create_object("Enemy");
    EXPECT_EQ(s.find("Enemy"), &first);
    first.set_active(false);
    EXPECT_EQ(s.find("Enemy"), &second);
    first.set_active(true);
    first.set_name("Boss");
    EXPECT_EQ(s.find("Enemy"), &second);
    EXPECT_EQ(s.find("Boss"), &first);
    s.destroy(second);
    EXPECT_EQ(s.find("Enemy"), &second) << "destroy waits for the end of the frame";
    frames(1);
    EXPECT_EQ(s.find("Enemy"), nullptr);
    EXPECT_EQ(s.find("enemy"), nullptr) << "names are exact";
}

TEST_F(ObjectModel, TagsChildrenAndHandles) {
    Scene& s = new_scene();
    GameObject& root = s.create_object("Root");
    GameObject& k0 = s.create_object("K0", &root);
    GameObject& k1 = s.create_object("K1", &root);
    k0.set_active(false);
    k0.set_tag("items");
    k1.set_tag("items");
    EXPECT_EQ(&root.child(0), &k0) << "inactive children count";
    EXPECT_EQ(&root.child(1), &k1);
    // An index past the last child throws instead of returning null.
    EXPECT_THROW(root.child(2), ContentError);
    // Unlike child(), the tag search passes over inactive objects, so only K1 is found until K0 is
    // switched on.
    EXPECT_EQ(s.find_all_with_tag("items"), (std::vector<GameObject*>{&k1}));
    k0.set_active(true);
    EXPECT_EQ(s.find_all_with_tag("items").size(), 2u);
    EXPECT_EQ(s.find_path("/Root/K1"), &k1);

    ObjectRef ref(&k1);
    CompRef<Probe> pref(&k1.add_component<Probe>());
    // Checked before the destroy, since an empty handle afterwards would prove nothing if it had
    // been empty all along.
    ASSERT_TRUE(ref);
    // Only the root is destroyed by name; K1 and its component go with it, which empties both
    // handles.
    s.destroy(root);
    frames(1);
    EXPECT_FALSE(ref) << "a handle reads empty once its object is gone";
    EXPECT_FALSE(pref);
    EXPECT_THROW(*ref, ContentError);
    // A new object in the recycled slot is not mistaken for the old one.
    GameObject& fresh = s.create_object("Fresh");
    EXPECT_FALSE(ref);
    EXPECT_NE(ObjectRef(&fresh), ref);
}

TEST_F(ObjectModel, DestroyCallsOnDestroyForTheWholeTreeAtFrameEnd) {
    Scene& s = new_scene();
    GameObject& root = s.create_object("Root");
    root.add_component<Probe>().label = "root";
    s.create_object("Kid", &root).add_component<Probe>().label = "kid";
    frames(1);
    // Drops the calls from the scene's start-up, so that only those caused by the destroy are
    // compared.
    g_calls.clear();
    s.destroy(root);
    EXPECT_TRUE(g_calls.empty());
    frames(1);
    // Disabling runs from the parent down, while on_destroy runs from the child up, so the root's
    // on_destroy comes after the kid's.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.disable", "kid.disable", "kid.destroy", "root.destroy"}));
}

TEST_F(ObjectModel, ContentErrorIsLoggedOnceAndTheFrameGoesOn) {
    Scene& s = new_scene();
    s.create_object("Bad").add_component<Thrower>();
    // Created after the failing object, so its two updates show that the walk went on past the
    // exception in both frames.
    auto& p = s.create_object("Good").add_component<Probe>();
    frames(2);
    EXPECT_EQ(p.updates, 2);
    // An assertion that ends the test on failure, because the lines below index into the log.
    ASSERT_EQ(Log::lines().size(), 2u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::error);
    EXPECT_NE(Log::lines()[0].text.find("Objective4"), std::string::npos);
    // The log line carries the path of the object that failed, besides the text of the exception.
    EXPECT_NE(Log::lines()[0].text.find("/Bad"), std::string::npos);
}

TEST_F(ObjectModel, TransformsComposeThroughParents) {
    Scene& s = new_scene();
    GameObject& parent = s.create_object("P");
    GameObject& child = s.create_object("C", &parent);
    parent.transform().set_position({10, 0, 0});
    parent.transform().set_euler_angles({0, 90, 0});
    child.transform().set_local_position({0, 0, 1});
    // A turn of 90 degrees about y takes the child's local +z to world +x, so its offset of 1
    // lands at x = 10 + 1 = 11 and z = 0.
    Vec3 w = child.transform().position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // Setting a world position must solve for the local one. The offset from the parent is (0, 5,
    // -2), and a turn about y leaves its height alone, so the local y is 5.
    child.transform().set_position({10, 5, -2});
    Vec3 l = child.transform().local_position();
    EXPECT_NEAR(l.y, 5, 1e-4);
    EXPECT_NEAR(child.transform().position().z, -2, 1e-4);
    // Euler angles round-trip.
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 200, 5}, Vec3{0, 270, 0}}) {
        Vec3 back = Quat::euler(e).euler_angles();
        Quat a = Quat::euler(e), b = Quat::euler(back);
        // The same rotation can be written with different angles, and a quaternion and its
        // negative are the same rotation too. The absolute dot product is near 1 for equal
        // rotations in either case, so the angles themselves are not compared.
        float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        EXPECT_GT(d, 0.99999f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(ObjectModel, PoseStampMovesWithEveryChangeToTheObjectOrItsAncestors) {
    Scene& s = new_scene();
    GameObject& grand = s.create_object("G");
    GameObject& parent = s.create_object("P", &grand);
    GameObject& other = s.create_object("O");
    GameObject& child = s.create_object("C", &parent);
    other.transform().set_local_position({1, 0, 0});  // the newest change of all, for now
    // The cases run in order on the same objects, each starting from what the one before left. The
    // last one puts the child back under its first parent, and the check after the loop relies on
    // that.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"own local position", [&] { child.transform().set_local_position({0, 1, 0}); }},
        {"own local rotation", [&] { child.transform().set_local_rotation(Quat::euler({0, 30, 0})); }},
        {"own local euler angles", [&] { child.transform().set_local_euler_angles({0, 60, 0}); }},
        {"own local scale", [&] { child.transform().set_local_scale({2, 2, 2}); }},
        {"own world position", [&] { child.transform().set_position({3, 0, 0}); }},
        {"own world rotation", [&] { child.transform().set_rotation(Quat::euler({10, 0, 0})); }},
        {"translate", [&] { child.transform().translate({0, 0, 1}); }},
        {"rotate in its own space", [&] { child.transform().rotate({0, 5, 0}); }},
        {"rotate in world space", [&] { child.transform().rotate({0, 5, 0}, Space::world); }},
        {"look at", [&] { child.transform().look_at({5, 5, 5}); }},
        {"parent moved", [&] { parent.transform().set_position({0, 0, 9}); }},
        {"grandparent scaled", [&] { grand.transform().set_local_scale({1, 3, 1}); }},
        // Under a parent changed long ago, and without keeping the world pose: the stamp
        // must still move on, or a cache would keep the pose it had under the old parent.
        {"re-parented", [&] { child.set_parent(&other, false); }},
        {"re-parented back", [&] { child.set_parent(&parent, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, so every single change has to raise the stamp by itself.
        const uint64_t before = child.transform().pose_stamp();
        c.change();
        EXPECT_GT(child.transform().pose_stamp(), before);
    }
    const uint64_t before = child.transform().pose_stamp();
    (void)child.transform().position();
    (void)child.transform().rotation();
    (void)child.transform().lossy_scale();
    // Other is no longer an ancestor of the child at this point, so moving it must not count as a
    // change to the child's pose.
    other.transform().set_local_position({4, 0, 0});
    EXPECT_EQ(child.transform().pose_stamp(), before) << "reads and unrelated objects leave it alone";
}

TEST_F(ObjectModel, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    Scene& s = new_scene();
    GameObject& tmpl = s.create_object("Enemy");
    GameObject& gun = s.create_object("Gun", &tmpl);
    GameObject& outside = s.create_object("Target");
    auto& p = tmpl.add_component<Probe>();
    p.label = "tmpl";
    // One reference points inside the copied tree and the other, set on the gun, points outside
    // it. Only the first may be redirected in the copy.
    p.other = ObjectRef(&gun);
    auto& pg = gun.add_component<Probe>();
    pg.other = ObjectRef(&outside);
    // With the template inactive, the calls logged after the clear below come from the copy.
    tmpl.set_active(false);
    frames(1);
    g_calls.clear();

    GameObject& copy = s.instantiate(tmpl, {1, 2, 3}, Quat::identity());
    EXPECT_FALSE(copy.active_self()) << "a copy of an inactive template stays inactive";
    copy.set_active(true);
    auto* cp = copy.get_component<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->label, "tmpl");
    EXPECT_EQ(cp->other.get(), &copy.child(0)) << "reference into the template points into the copy";
    EXPECT_EQ(copy.child(0).get_component<Probe>()->other.get(), &outside);
    EXPECT_EQ(copy.transform().position(), (Vec3{1, 2, 3}));
    // The logged name shows that the label had been copied before awake ran; a fresh Probe would
    // have logged "p.awake".
    EXPECT_EQ(g_calls.front(), "tmpl.awake");
}

TEST_F(ObjectModel, PhysicsStepsAtFiftyHertzAndStopsAtTimeScaleZero) {
    Scene& s = new_scene();
    auto& p = s.create_object("P").add_component<Probe>();
    frames(60);
    // Sixty frames make about one second, so about 50 steps are due. The tolerance of 1 covers a
    // step that falls just across the end.
    EXPECT_NEAR(p.fixed, 50, 1);
    Time::set_time_scale(0);
    int before = p.fixed;
    frames(60);
    EXPECT_EQ(p.fixed, before);
    Time::set_time_scale(1);
    // A very slow frame runs a bounded number of steps.
    before = p.fixed;
    // Ten seconds at 50 steps a second would be 500 steps; the engine may run 8 at most.
    Engine::get().step(10.0);
    EXPECT_LE(p.fixed - before, 8);
}

TEST_F(ObjectModel, RandomRepeatsWithTheSameSeed) {
    Random::seed(7);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::range(0, 100));
    // Seeding again restarts the sequence, so the same 20 draws must come back in the same order.
    Random::seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::range(0, 100), a[i]);
    // A range whose ends are equal gives that value.
    EXPECT_EQ(Random::range(5, 5), 5);
    for (int i = 0; i < 100; ++i) {
        float v = Random::value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        // The small allowance is for rounding when the length of a point near the surface is
        // computed.
        EXPECT_LE(Random::inside_unit_sphere().length(), 1.0f + 1e-6f);
    }
}

}  // namespace
}  // namespace rb::test
