/*
 * Runs the content check, the scenario parser and runner, and the option parser inside the test
 * process, and judges them by return code, reported errors and printed text. Whatever prints to
 * stdout is wrapped in gtest's capture, which must be closed before the next one opens and before
 * the text can be searched. The content tests differ mainly in the folder they point the check at,
 * while the scenario and option tests bring their input as literals.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Program.h"
#include "app/Scenario.h"
#include "engine/core/Log.h"

namespace rb::test {
namespace {

std::string source_dir() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    // With the variable unset, the fixtures and content are found only if the tests start in the
    // source root.
    return d ? d : ".";
}

TEST(ContentCheck, ReportsEveryFaultOfABrokenBuildWithFileAndLine) {
    Log::set_echo(false);
    Options o;
    o.content_dir = source_dir() + "/tests/fixtures/broken";
    testing::internal::CaptureStdout();
    int rc = run_check_content(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    // The expected texts pin line and column as well as the file, so inserting a line in a broken
    // fixture shifts the numbers needed here.
    EXPECT_NE(out.find("scenes/Broken.yaml:5:17: unknown class \"NoSuchClass\""), std::string::npos) << out;
    EXPECT_NE(out.find("scenes/Broken.yaml:12:33: reference \"/Missing/Object\" resolves to nothing"), std::string::npos) << out;
    EXPECT_NE(out.find("prefabs/Self.yaml:5:15: prefab \"Self\" includes itself"), std::string::npos) << out;
    EXPECT_NE(out.find("2 scene(s) checked"), std::string::npos);
}

TEST(ContentCheck, TheShippedContentIsClean) {
    Options o;
    o.content_dir = source_dir() + "/content";
    testing::internal::CaptureStdout();
    int rc = run_check_content(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
}

TEST(ContentCheck, NamesWhatIsOffTheNavigationMeshOrCannotBeReachedFromTheSpawn) {
    Log::set_echo(false);
    Options o;
    o.content_dir = source_dir() + "/tests/fixtures/nav";
    testing::internal::CaptureStdout();
    int rc = run_check_content(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << "navigation findings are warnings: " << out;
    const std::string file = "scenes/NavLevels.yaml:";
    // `object` labels the trace and picks the level number; `says` is the text searched for in the
    // output.
    struct Finding {
        const char* object;
        const char* says;
    } bad[] = {
        {"BadEnemyInPen", "enemy /Level1/BadEnemyInPen cannot be reached on foot from the player's spawn"},
        {"BadCompanionOnPlatform", "the companion /Level1/BadCompanionOnPlatform cannot be reached on foot"},
        {"BadEnemyInTheAir", "enemy /Level1/Later/BadEnemyInTheAir is off the navigation mesh"},
        {"BadMissionObjectInPen", "mission object /Level1/BadMissionObjectInPen cannot be reached"},
        {"BadExtractionOnPlatform", "extraction zone /Level1/BadExtractionOnPlatform cannot be reached"},
        {"BadCoverInTheAir", "cover point /Level1/BadCoverInTheAir is off the navigation mesh"},
        {"BadReinforcementAtItsPlace",
         "reinforcement /Level1/AtOrigin/BadReinforcementAtItsPlace marches to (0.0, 0.0, 38.0) by route point "
         "/Level1/Route1, off the navigation mesh"},
        {"BadSpawn", "the player's spawn /Level2/BadSpawn is off the navigation mesh"},
    };
    for (const Finding& f : bad) {
        SCOPED_TRACE(f.object);
        // Only BadSpawn belongs to level 2, so its search text starts "nav: level 2: the player's
        // spawn"; the other entries get "1: ".
        const size_t at = out.find(std::string("nav: level ") + (std::string(f.object) == "BadSpawn" ? "2: " : "1: ") + f.says);
        // Has to stop the test here: the steps below use the position to cut out a piece of the
        // output.
        ASSERT_NE(at, std::string::npos) << out;
        // At the object's own line in the file.
        const size_t line_start = out.rfind('\n', at);
        // Takes what stands before the match on its own line. For a match on the very first line
        // rfind gives npos, and npos + 1 wraps to 0, so the cut still starts at the beginning.
        const std::string line = out.substr(line_start + 1, at - line_start - 1);
        EXPECT_NE(line.find(file), std::string::npos) << line;
    }
    // No object with "Good" in its name may turn up anywhere in the output.
    EXPECT_EQ(out.find("Good"), std::string::npos) << out;
    size_t count = 0;
    for (size_t p = out.find("nav: "); p != std::string::npos; p = out.find("nav: ", p + 1)) ++count;
    // The loop above proved each expected finding present; an equal total proves there are no
    // others. A new bad object in the fixture therefore needs its own row in the table.
    EXPECT_EQ(count, std::size(bad)) << out;
}

TEST(ScenarioParse, QuotesEscapesAndComments) {
    auto p = parse_scenario("# header\n\nexpect text @Coins \"12 \\\"coins\\\"\"  # trailing\nframes 3\r\n", "f.scn");
    ASSERT_TRUE(p.errors.empty());
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].line, 3);
    // The quoted part stays one word despite its space, its escaped quotes become plain ones, and
    // the trailing comment is dropped.
    EXPECT_EQ(p.lines[0].words, (std::vector<std::string>{"expect", "text", "@Coins", "12 \"coins\""}));
    EXPECT_TRUE(p.lines[0].quoted[3]);
    // This line ends in \r\n; the carriage return must not stick to the "3".
    EXPECT_EQ(p.lines[1].words, (std::vector<std::string>{"frames", "3"}));
    auto bad = parse_scenario("expect text @A \"open\n", "f.scn");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0], "f.scn:1: unclosed quote");
}

// The runner passes every frame (its own and the kit commands') through the host, and the
// screenshot command goes to the host when it has a window, is skipped without one.
TEST(ScenarioRunner, FramesAndScreenshotsGoThroughTheHost) {
    Log::set_echo(false);
    ScenarioHost host;
    int frames = 0;
    std::vector<std::pair<std::string, int>> shots;
    host.frame = [&] { ++frames; };
    host.screenshot = [&](const std::string& f) -> std::string {
        // Storing the frame count with each name shows when the shot was taken, not just that it
        // was.
        shots.emplace_back(f, frames);
        // The returned string is the failure message, and an empty one means the screenshot
        // succeeded.
        return f == "bad.png" ? "expected a screenshot in bad.png, got it not written" : "";
    };
    testing::internal::CaptureStdout();
    ScenarioRunner r(host, "s.scn");
    int rc = r.run("frames 3\nscreenshot a.png\nseconds 0.05\nscreenshot bad.png\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    // Three from "frames 3" and three from "seconds 0.05", which is 0.05 x 60.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(shots, (std::vector<std::pair<std::string, int>>{{"a.png", 3}, {"bad.png", 6}}));
    EXPECT_NE(out.find("s.scn:4: expected a screenshot in bad.png"), std::string::npos) << out;

    // Neither hook is set on this host, which is how the runner sees that there is no window.
    ScenarioHost headless;
    testing::internal::CaptureStdout();
    ScenarioRunner h(headless, "h.scn");
    EXPECT_EQ(h.run("screenshot a.png\n"), 0);
    testing::internal::GetCapturedStdout();
    bool logged = false;
    // The skip is looked for in the log's kept lines, not in the captured output.
    for (auto& l : Log::lines()) logged |= l.text == "screenshot a.png skipped: there is no window";
    EXPECT_TRUE(logged);

    testing::internal::CaptureStdout();
    ScenarioRunner bad(headless, "b.scn");
    // A malformed command gives 2, unlike the 1 of a failed screenshot above, and is refused even
    // on a host that would skip it.
    EXPECT_EQ(bad.run("screenshot\n"), 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("b.scn:1: \"screenshot\" takes 1 argument(s)"), std::string::npos);
}

// `args` leaves out the program name. `error` is a fragment of the first error and must not be
// null, as the test reads its first character.
struct OptCase {
    std::vector<const char*> args;
    const char* error;  // empty: accepted
};

TEST(Options, ParseAndRefuse) {
    const OptCase cases[] = {
        {{"--headless", "--script", "a.scn", "--seed", "5", "--data-dir", "/tmp/x"}, ""},
        {{"--size", "1920x1080"}, ""},
        {{"--size", "12x9"}, "--size needs WxH"},
        {{"--seed", "-3"}, "--seed needs"},
        {{"--script", "a.scn"}, ""},  // played in the window
        {{"--script", "a.scn", "--screenshot", "a.png"}, "--screenshot cannot go with --script"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--data-dir"}, "--data-dir needs a folder"},
    };
    for (const auto& c : cases) {
        // Slot 0 is the program name, as in main. No null pointer closes the array, so the count
        // passed along is the only bound, which matters when "--data-dir" comes last without its
        // value.
        std::vector<char*> argv{const_cast<char*>("ridgeback")};
        for (auto* a : c.args) argv.push_back(const_cast<char*>(a));
        Options o = parse_options(static_cast<int>(argv.size()), argv.data());
        if (!*c.error) {
            EXPECT_TRUE(o.errors.empty()) << c.args[0];
        } else {
            ASSERT_FALSE(o.errors.empty()) << c.args[0];
            EXPECT_NE(o.errors[0].find(c.error), std::string::npos) << o.errors[0];
        }
    }
}

}  // namespace
}  // namespace rb::test
