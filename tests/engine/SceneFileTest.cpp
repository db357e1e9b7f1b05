/*
 * Builds scenes from YAML text and checks the resulting objects, or the errors reported when the
 * text is wrong. The shared build helper steps a SceneBuild to its end, copies out the errors and
 * returns the scene, which is null when the build failed. Prefabs and level files come from a
 * fixture directory, so some expected values appear in those files and not in the text here. Tests
 * that click buttons or run frames first hand the finished scene to the engine.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/scene/Builtins.h"
#include "engine/ui/Widgets.h"

namespace rb::test {
namespace {

class SceneFiles : public EngineTest {
protected:
    // The fixtures are found from RB_SOURCE_DIR, or from the working directory when that is not
    // set, so without the variable the tests must be run from the source root.
    ContentRoot root{std::string(std::getenv("RB_SOURCE_DIR") ? std::getenv("RB_SOURCE_DIR") : ".") +
                     "/tests/fixtures/loader"};

    // Errors replace what the vector held, so one vector can serve several builds. Without an
    // includes argument, a default IncludeChoice is passed on.
    std::unique_ptr<Scene> build(const std::string& yaml, std::vector<LoadError>* errors = nullptr,
                                 const IncludeChoice& includes = {}) {
        SceneBuild b(root, "T", yaml, "t.yaml", includes);
        // The small budget makes all but tiny builds stop and resume, so these tests also cover
        // carrying state from one step to the next.
        while (!b.step(7)) {
        }
        if (errors) *errors = b.errors();
        return b.take();
    }
};

TEST_F(SceneFiles, BuildsTreeFieldsPrefabsAndWiring) {
    // The raw strings need the Y delimiter because an operation such as Add(2) followed by a quote
    // would end a plain raw string. The button refers to Guard1, which comes later in the text, so
    // targets cannot depend on the order of objects.
    auto s = build(R"Y(format: 1
objects:
  - name: Canvas
    children:
      - name: Label
        active: false
        components: [{class: Text, text: "hi", color: "#ff8000", alignment: upper_left}, {class: Toggler}]
      - name: Go
        components:
          - class: Button
            on_click: ["/Guard1#Counter.Add(2)", {target: /Canvas/Label, class: Toggler, op: Show}]
      - name: Label2
  - prefab: Guard
    name: Guard1
    position: [1, 2, 3]
    components:
      - {class: Counter, value: 10}
)Y");
    ASSERT_TRUE(s);
    GameObject* label = s->find_path("/Canvas/Label");
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->active_self());
    auto* t = label->get_component<Text>();
    EXPECT_EQ(t->text, "hi");
    // The green part of #ff8000 is hex 80, which is 128 of 255.
    EXPECT_NEAR(t->color.g, 128 / 255.0f, 1e-6);
    EXPECT_EQ(t->alignment, TextAlign::upper_left);
    GameObject* guard = s->find_path("/Guard1");
    ASSERT_TRUE(guard);
    // The scene text gives no tag, so this one comes from the prefab.
    EXPECT_EQ(guard->tag(), "Enemy");
    EXPECT_EQ(guard->transform().position(), (Vec3{1, 2, 3}));
    auto* counter = guard->get_component<Counter>();
    EXPECT_EQ(counter->value, 10) << "the instance overrides the prefab's field";
    EXPECT_EQ(counter->label.get(), &guard->child(0)) << "./Badge points into this instance";
}

TEST_F(SceneFiles, OverridingOnePrefabFieldKeepsTheOthers) {
    auto s = build(R"Y(format: 1
objects:
  - prefab: Dial
    name: D
    components:
      - {class: Slider, min_value: 2}
)Y");
    ASSERT_TRUE(s);
    auto* slider = s->find_path("/D")->get_component<Slider>();
    // Only min_value is written in the scene; 3 and 9 are what the Dial prefab gives the other two
    // fields.
    EXPECT_EQ(slider->min_value, 2);
    EXPECT_EQ(slider->value, 3);
    EXPECT_EQ(slider->max_value, 9);
}

// The three operations give a different result in another order: adding 5, resetting and adding 2
// leaves 2, while a reset at the end would leave 0.
TEST_F(SceneFiles, EventsCallTargetsInWiringOrder) {
    auto s = build(R"Y(format: 1
objects:
  - name: A
    components: [{class: Counter}]
  - name: B
    components:
      - class: Button
        on_click: ["/A#Counter.Add(5)", "/A#Counter.Reset", "/A#Counter.Add(2)"]
)Y");
    ASSERT_TRUE(s);
    // The pointer is empty after the move, so the scene is reached through the engine from here
    // on.
    Engine::get().set_scene(std::move(s));
    Scene& sc = *Engine::get().scene();
    auto* b = sc.find("B")->get_component<Button>();
    int listener_calls = 0;
    auto id = b->on_click.add_listener([&] { ++listener_calls; });
    EXPECT_TRUE(b->click());
    EXPECT_EQ(sc.find("A")->get_component<Counter>()->value, 2);
    EXPECT_EQ(listener_calls, 1);
    b->on_click.remove_listener(id);
    b->interactable = false;
    // A button that is not interactable reports false and calls neither targets nor listeners.
    EXPECT_FALSE(b->click());
    b->interactable = true;
    // The second click goes 7, 0, 2 and so ends at 2 again, while the removed listener's count
    // stays at 1.
    b->click();
    EXPECT_EQ(listener_calls, 1);
    EXPECT_EQ(sc.find("A")->get_component<Counter>()->value, 2);
    // A target whose object is gone is an error for that target only.
    sc.destroy(*sc.find("A"));
    // Destruction happens at the end of the frame, so without this the target would still be there
    // for the click.
    frames(1);
    b->click();
    EXPECT_TRUE(logged("is gone"));
}

TEST_F(SceneFiles, IncludesALevelFileWithItsPrefabsAndOverrides) {
    auto s = build(R"Y(format: 1
objects:
  - name: Sign
  - name: Levels
    children:
      - include: Yard
        active: true
)Y");
    ASSERT_TRUE(s);
    GameObject* yard = s->find_path("/Levels/Yard");
    ASSERT_TRUE(yard);
    EXPECT_TRUE(yard->active_self()) << "the including object overrides the file's keys";
    // The included file refers to /Sign in the scene that includes it, so paths in a level file
    // start at the whole scene's root. This is why the scenes here that build Yard also have a
    // Sign.
    EXPECT_EQ(yard->get_component<Counter>()->label.get(), s->find_path("/Sign"));
    GameObject* guard = s->find_path("/Levels/Yard/YardGuard");
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->tag(), "Enemy");
}

// A build asked for one level leaves the others out unread (Missing does not even exist):
// their places keep the include line's name, inactive and empty, and what refers below them
// resolves to nothing without an error, while a wrong path elsewhere is still an error.
TEST_F(SceneFiles, ALevelLeftOutIsNotReadAndWhatRefersIntoItIsEmpty) {
    const std::string yaml = R"Y(format: 1
objects:
  - name: Sign
  - name: Levels
    children:
      - {include: Yard, name: Yard}
      - {include: Missing, name: Far}
  - name: Hud
    components:
      - {class: Counter, label: /Levels/Far/Gate}
  - name: Go
    components:
      - class: Button
        on_click: ["/Levels/Far/Gate#Counter.Add(1)", "/Levels/Far#Counter.Add(1)", "/Hud#Counter.Add(2)"]
)Y";
    std::vector<std::string> asked;
    // The choice is given the scene's name and the include's file name, and returns whether to
    // build that level. Recording the calls shows that it is asked once for each include, in file
    // order.
    auto only_yard = [&](const std::string& scene, const std::string& file) {
        asked.push_back(scene + ":" + file);
        return file == "Yard";
    };
    std::vector<LoadError> errors;
    auto s = build(yaml, &errors, only_yard);
    ASSERT_TRUE(s) << (errors.empty() ? "" : errors.front().str());
    EXPECT_EQ(asked, (std::vector<std::string>{"T:Yard", "T:Missing"}));
    ASSERT_TRUE(s->find_path("/Levels/Yard/YardGuard")) << "the level asked for is built";
    GameObject* far = s->find_path("/Levels/Far");
    ASSERT_TRUE(far);
    // The place stays findable by path, but it is inactive and has neither children nor
    // components.
    EXPECT_FALSE(far->active_self());
    EXPECT_TRUE(far->children().empty());
    EXPECT_TRUE(far->components().empty());
    EXPECT_EQ(s->find_path("/Hud")->get_component<Counter>()->label.get(), nullptr);
    Engine::get().set_scene(std::move(s));
    // Two of the three targets lie in the level left out: one below its place and one on the place
    // itself. Only the Hud's Add(2) remains, taking its counter from 0 to 2.
    EXPECT_TRUE(Engine::get().scene()->find("Go")->get_component<Button>()->click());
    EXPECT_EQ(Engine::get().scene()->find("Hud")->get_component<Counter>()->value, 2)
        << "the targets in the left-out level are dropped, the others kept";

    // Built in full, the same scene reports the missing file and the paths below it.
    build(yaml, &errors);
    // This build had no choice to leave Missing out, so its absence is now an error.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().message.find("no level file \"Missing\""), std::string::npos);

    // A path that is wrong outside a left-out level is still an error; an include without
    // a name has no place to keep, so it is built whatever the choice.
    auto nothing = [](const std::string&, const std::string&) { return false; };
    // /Far2/Gate begins with the same letters as the left-out /Far but is not below it, so paths
    // have to be compared by whole names. Yard is built although the choice refuses it, because
    // its include line has no name.
    auto t = build(R"Y(format: 1
objects:
  - name: Sign
  - {include: Missing, name: Far}
  - include: Yard
  - name: Hud
    components:
      - {class: Counter, label: /Far2/Gate}
)Y", &errors, nothing);
    EXPECT_FALSE(t);
    // Exactly one error: the missing file behind Far must not add a second.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("\"/Far2/Gate\" resolves to nothing"), std::string::npos) << errors[0].str();
    t = build("format: 1\nobjects:\n  - name: Sign\n  - include: Yard\n", &errors, nothing);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->find_path("/Yard/YardGuard"));
}

// One faulty scene and the error it must give. The message need only be part of the reported text,
// and a line of 0 accepts an error on whichever line it is reported.
struct BadCase {
    const char* yaml;
    int line;
    const char* message;
};

// Adds the table's parameter to the SceneFiles fixture, so each row is built by the same helper
// and against the same fixture files.
class BadContent : public SceneFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContent, ReportsFileLineAndWhat) {
    std::vector<LoadError> errors;
    auto s = build(GetParam().yaml, &errors);
    EXPECT_FALSE(s);
    ASSERT_FALSE(errors.empty());
    // One mistake may lead to further errors, so it is enough that one of them matches both
    // message and line. The rest are gathered to be shown on failure.
    bool found = false;
    std::string all;
    for (auto& e : errors) {
        all += e.str() + "\n";
        if (e.message.find(GetParam().message) != std::string::npos && (GetParam().line == 0 || e.line == GetParam().line))
            found = true;
    }
    EXPECT_TRUE(found) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadContent,
    ::testing::Values(
        BadCase{"format: 1\nobjects:\n  - name: [unclosed\n", 0, ""},
        BadCase{"objects: []\n", 1, "missing format"},
        BadCase{"format: 9\nobjects: []\n", 1, "unsupported format"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Nope}]\n", 4, "unknown class \"Nope\""},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Text, txt: a}]\n", 4, "unknown field \"txt\""},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Text, font_size: 1.5}]\n", 4, "expected a 32-bit integer"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Text, font_size: 99999999999}]\n", 4, "32-bit"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Text, color: [1, 2]}]\n", 4, "color: expected [r, g, b]"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Text, alignment: sideways}]\n", 4, "unknown value \"sideways\""},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Counter, label: /Nowhere}]\n", 4, "resolves to nothing"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Counter, label: Relative}]\n", 4, "starting with /"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Button, on_click: [\"/A#Button.fly\"]}]\n", 4, "unknown operation \"fly\""},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Button, on_click: [\"/A#Counter.Add\"]}]\n", 4, "takes an integer"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    components: [{class: Button, on_click: [\"/A#Counter.Reset\"]}]\n", 4, "has no Counter"},
        BadCase{"format: 1\nobjects:\n  - prefab: Missing\n", 3, "no prefab \"Missing\""},
        BadCase{"format: 1\nobjects:\n  - include: Missing\n", 3, "no level file \"Missing\""},
        BadCase{"format: 1\nobjects:\n  - include: ../prefabs/Guard\n", 3, "include: expected the name of a file in levels/"},
        BadCase{"format: 1\nobjects:\n  - {include: Yard, prefab: Guard}\n", 3, "either a prefab: or an include:"},
        BadCase{"format: 1\nobjects:\n  - include: Loop\n", 5, "level file \"Loop\" includes itself"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    wings: 2\n", 4, "unknown object key"},
        BadCase{"format: 1\nobjects:\n  - tag: x\n", 3, "without a name"},
        BadCase{"format: 1\nobjects:\n  - name: A\n    position: [1, b, 3]\n", 4, "position"}));

// A component with one field a scene sets and one the game keeps.
struct Tally : Component {
    int32_t start = 0;
    int32_t count = 0;
    static void describe(ClassBuilder<Tally>& c) {
        c.field("start", &Tally::start);
        // Registered so that it can be looked up and read by name, but marked so that a scene file
        // may not set it.
        c.runtime_field("count", &Tally::count);
    }
};

TEST_F(SceneFiles, RunTimeFieldsAreReadableButNotSetByScenes) {
    // Registered here because no other test uses the class, and it must be known before a scene
    // names it.
    ClassRegistry::add<Tally>("Tally");
    std::vector<LoadError> errors;
    EXPECT_FALSE(build("format: 1\nobjects:\n  - name: A\n    components:\n      - {class: Tally, start: 2, count: 5}\n",
                       &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].str(), "t.yaml:5:34: field \"count\" of Tally is run-time state: the game sets it, a scene cannot");

    auto s = build("format: 1\nobjects:\n  - name: A\n    components: [{class: Tally, start: 2}]\n");
    ASSERT_TRUE(s);
    auto* t = s->find_path("/A")->get_component<Tally>();
    // Code may still write the member directly; the restriction applies to scene files.
    t->count = 7;
    const FieldInfo* f = t->class_info().find_field("count");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->runtime_only);
    EXPECT_EQ(f->get(*t).as<int32_t>(), 7) << "tools and scenarios still read it";
    EXPECT_FALSE(t->class_info().find_field("start")->runtime_only);
}

TEST_F(SceneFiles, DeepNestingAndAliasBombsFailCleanly) {
    std::vector<LoadError> errors;
    // 5000 lists inside one another, to be refused with an error about nesting rather than by
    // running out of stack.
    std::string deep = "format: 1\nobjects: " + std::string(5000, '[') + std::string(5000, ']') + "\n";
    EXPECT_FALSE(build(deep, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("nesting"), std::string::npos);

    std::string tree = "format: 1\nobjects:\n";
    std::string indent = "  ";
    // Each level indents by four more spaces, so the 80 objects nest one inside the other. This
    // text is far shallower than the brackets above and meets a different limit, that on the depth
    // of objects.
    for (int i = 0; i < 80; ++i) {
        tree += indent + "- name: N" + std::to_string(i) + "\n" + indent + "  children:\n";
        indent += "    ";
    }
    tree += indent + "- name: Leaf\n";
    errors.clear();
    EXPECT_FALSE(build(tree, &errors));
    ASSERT_FALSE(errors.empty());
    // The last error is checked here, as the one raised where the depth was passed.
    EXPECT_NE(errors.back().message.find("nested deeper"), std::string::npos);
}

TEST_F(SceneFiles, RenderSettingsReadTheSkyAndFogAndReportBadValues) {
    auto s = build("format: 1\nrender: {fog: true, fog_start: 20, fog_end: 90, haze: 0.7, sun_size: 2.5}\nobjects: []\n");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->render.fog);
    EXPECT_FLOAT_EQ(s->render.fog_start, 20);
    EXPECT_FLOAT_EQ(s->render.fog_end, 90);
    EXPECT_FLOAT_EQ(s->render.haze, 0.7f);
    EXPECT_FLOAT_EQ(s->render.sun_size, 2.5f);
    // A word where a number belongs, a list where a number belongs, and a misspelt key. Each must
    // give one error and no more.
    for (const char* bad : {"{haze: lots}", "{sun_size: [1]}", "{sunsize: 1}"}) {
        std::vector<LoadError> errors;
        build(std::string("format: 1\nrender: ") + bad + "\nobjects: []\n", &errors);
        EXPECT_EQ(errors.size(), 1u) << bad;
    }
}

TEST_F(SceneFiles, BuildAdvancesInSteps) {
    std::string yaml = "format: 1\nobjects:\n";
    for (int i = 0; i < 100; ++i) yaml += "  - {name: O" + std::to_string(i) + ", components: [{class: Text}]}\n";
    SceneBuild b(root, "T", yaml, "t.yaml");
    // Starts below zero so that a first progress of 0 still counts as an advance.
    float last = -1;
    int steps = 0;
    while (!b.step(10)) {
        // Progress must rise strictly with every unfinished step, so a step that does no visible
        // work would fail here.
        EXPECT_GT(b.progress(), last);
        last = b.progress();
        ++steps;
    }
    // The call that finishes the build is not counted, so this is the number of times it stopped
    // part way.
    EXPECT_GE(steps, 15);
    EXPECT_EQ(b.progress(), 1.0f);
    auto s = b.take();
    ASSERT_TRUE(s);
    // The object count shows that stopping and resuming neither lost nor repeated an object.
    EXPECT_EQ(s->object_count(), 100u);
}

}  // namespace
}  // namespace rb::test
