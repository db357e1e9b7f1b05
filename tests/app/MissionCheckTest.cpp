// The content checker's mission checks, on copies of the shipped content broken on purpose:
// each copy carries one fault, and the check names it at its place in the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Program.h"
#include "engine/core/Log.h"
#include "tests/common/TempDir.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

// Each Fault describes one text replacement and the report it must cause. The parameterised test
// copies the content tree, makes the replacement, runs run_check_content() on the copy and
// compares the exit code, the message and the file and line in front of it. The last test runs the
// same check on the unchanged content. The content is found through RB_SOURCE_DIR, or under the
// working directory when that is not set.
std::string shipped() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    return std::string(d ? d : ".") + "/content";
}

// A file that cannot be opened gives an empty string, which the callers notice when their search
// text is not found.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Fault {
    const char* what;
    const char* file;    // under content/
    // The first match in the file is the one replaced, so the text must be long enough to hit the
    // intended spot.
    const char* before;  // replaced once, exactly
    const char* after;
    // Searched in the copy after the edit, so it may contain the replacement, as "tag: bomb72x"
    // does. The first match counts here too.
    const char* place;   // "file@text": the report is at the line of the file where text starts
    const char* report;
};

class MissionCheck : public ::testing::TestWithParam<Fault> {};

TEST_P(MissionCheck, NamesTheFaultAtItsPlace) {
    const Fault& f = GetParam();
    Log::set_echo(false);
    TempDir tmp("rb-mission-check");
    const fs::path copy = tmp.path() / "content";
    // Every case works on its own full copy, so faults cannot mix and the shipped files stay as
    // they are.
    fs::copy(shipped(), copy, fs::copy_options::recursive);
    const fs::path file = copy / f.file;
    std::string body = read(file);
    const size_t at = body.find(f.before);
    ASSERT_NE(at, std::string::npos) << "the shipped " << f.file << " changed: no \"" << f.before << "\"";
    body.replace(at, std::string(f.before).size(), f.after);
    // The temporary stream is closed at the end of this statement, so the edit is on disk before
    // the check reads it.
    std::ofstream(file) << body;

    Options o;
    o.content_dir = copy.string();
    testing::internal::CaptureStdout();
    const int rc = run_check_content(o);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find(f.report), std::string::npos) << out;
    {
        const std::string place = f.place;
        // The part before the first @ is the file, the rest the text to find. This file can differ
        // from the edited one: a wrong child number in missions/rules.yaml is reported at the
        // object in its prefab.
        const std::string in = place.substr(0, place.find('@'));
        const std::string anchor = place.substr(place.find('@') + 1);
        const std::string text = read(copy / in);
        ASSERT_NE(text.find(anchor), std::string::npos) << anchor;
        int at_line = 1;
        for (size_t k = 0; k < text.find(anchor); ++k) at_line += text[k] == '\n';
        const std::string where = in + ":" + std::to_string(at_line) + ":";
        // Takes the part of the output line in front of the report, so a place named on another
        // line does not count. If the report is on the first line, rfind() gives npos, and adding
        // 1 wraps to 0, the start of the output.
        const size_t line_start = out.rfind('\n', out.find(f.report));
        const std::string line = out.substr(line_start + 1, out.find(f.report) - line_start - 1);
        EXPECT_NE(line.find(where), std::string::npos) << "reported at " << line;
    }
}

// Cases are named by position, case0 onwards, because test names allow no spaces; inserting a row
// renames those after it. An edit has to break just enough: raising totalEnemies from 15 to 25
// leaves the three groups ten kills short.
INSTANTIATE_TEST_SUITE_P(
    BrokenCopies, MissionCheck,
    ::testing::Values(
        Fault{"a placed mission tag without a rule", "prefabs/MissionLevel7.yaml", "tag: bomb72", "tag: bomb72x",
              "prefabs/MissionLevel7.yaml@- name: Zone\n              tag: bomb72x", "has tag \"bomb72x\", which has no rule in"},
        Fault{"an object a rule switches is not in the level", "prefabs/MissionLevel7.yaml", "name: bomb-7-3",
              "name: bomb-7-three", "prefabs/MissionLevel7.yaml@- name: Zone\n              tag: bomb72",
              "shows \"bomb-7-3\", which is not in level 7"},
        Fault{"a rule numbers a child the object lacks", "missions/rules.yaml", "show bomb-7-2 2",
              "show bomb-7-2 5", "prefabs/MissionLevel7.yaml@- name: bomb-7-2", "\"bomb-7-2\" has no child 5"},
        Fault{"a reference a placed rule needs is empty", "scenes/GamePlay2.yaml",
              "        robart: /Levels/Level14/Objective14/NextObjective/MissionLevel14/Robert\n", "",
              "scenes/GamePlay2.yaml@- class: tankTrigger", "tankTrigger.robart is empty, and rule \"meet_robert\""},
        Fault{"more kills than the groups hold", "levels/Level09.yaml", "totalEnemies: 15", "totalEnemies: 25",
              "levels/Level09.yaml@- class: LevelHandler", "level 9 cannot be completed: its 3 enemy groups release 15 kills, the objective step needs 25"},
        Fault{"a group short of its fifth kill", "levels/Level09.yaml", "- prefab: Enemy\n", "- prefab: EnemySoldier\n",
              "levels/Level09.yaml@- class: LevelHandler", "level 9 cannot be completed: group 0 leaves 4 enemies"},
        Fault{"nothing ends the level after its objective step", "levels/Level01.yaml",
              "tag: findakm", "tag: paper", "levels/Level01.yaml@- class: LevelHandler",
              "level 1 cannot be completed: nothing in its objective's next part"},
        Fault{"an objective outside its level", "levels/Level03.yaml", "objective: /Levels/Level3/Objective3",
              "objective: /Levels/Level2/Objective2", "levels/Level03.yaml@- class: LevelHandler", "LevelHandler.objective /Levels/Level2/Objective2 is outside level 3"},
        Fault{"an unknown step in the rules", "missions/rules.yaml", "do: [sound new_itempickup, consume]",
              "do: [sound new_itempickup, detonate]", "missions/rules.yaml@detonate", "unknown step \"detonate\""},
        Fault{"a charge set off at a time that is no number", "missions/rules.yaml", "explode bomb-plant2 0 2,",
              "explode bomb-plant2 0 soon,", "missions/rules.yaml@explode bomb-plant2 0 soon",
              "seconds: expected a number from 0 to 60, got \"soon\""},
        Fault{"a charge the object lacks", "missions/rules.yaml", "explode Vehicle13-1 2 1.5", "explode Vehicle13-1 7 1.5",
              "prefabs/MissionLevel13.yaml@- name: Vehicle13-1", "\"Vehicle13-1\" has no child 7"},
        Fault{"a step starting no timed sequence", "missions/rules.yaml", "start lastlevel21ok", "start lastlevel22",
              "missions/rules.yaml@- {tag: lastlevel21", "\"lastlevel22\" is no timed sequence of tankTrigger"},
        Fault{"two rules for one tag", "missions/rules.yaml", "tag: cctv2,", "tag: cctv1,", "missions/rules.yaml@- {tag: cctv1, do: [sound action, show cctvcam3",
              "a second rule for tag \"cctv1\""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The shipped content passes, and no designed level has a shortcut: each ends only through
// its objective chain.
TEST(MissionCheckShipped, DesignedLevelsHaveNoShortcut) {
    // Only the list below is searched for shortcuts; levels 15 to 17 are not in it, though the
    // whole content must still pass with exit code 0.
    Log::set_echo(false);
    Options o;
    o.content_dir = shipped();
    testing::internal::CaptureStdout();
    const int rc = run_check_content(o);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    const int designed[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 20, 21};
    // The searched text ends with a space after the number, so level 1 does not match a line about
    // level 10.
    for (int level : designed)
        EXPECT_EQ(out.find("ends level " + std::to_string(level) + " "), std::string::npos) << "level " << level << "\n" << out;
}

}  // namespace
}  // namespace rb::test
