// A scene that expands past what any level needs, through YAML aliases or prefabs, stops the
// load with one error that names the file and the limit, quickly and without first building
// what it asks for. Allocation failure while loading is a load error too.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fixture.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

class SceneBounds : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char tmpl[] = "/tmp/rb-bounds-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "prefabs");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        EngineTest::TearDown();
    }
    void prefab(const std::string& name, const std::string& object_yaml) {
        std::ofstream(dir_ / "prefabs" / (name + ".yaml")) << "format: 1\nobject:\n" << object_yaml;
    }
    // The errors of building TEXT (empty when it built).
    std::vector<LoadError> build(const std::string& text) {
        ContentRoot root(dir_);
        SceneBuild b(root, "T", text, "t.yaml");
        while (!b.step(1 << 16)) {
        }
        return b.errors();
    }
    fs::path dir_;
};

// Nine levels of ten aliases each: a billion values from a dozen lines.
std::string laughs(const std::string& leaf, const std::string& wrap_open, const std::string& wrap_close) {
    std::string s = "l0: &l0 " + leaf + "\n";
    for (int i = 1; i <= 9; ++i) {
        s += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " " + wrap_open;
        for (int j = 0; j < 10; ++j) s += (j ? ", *l" : "*l") + std::to_string(i - 1);
        s += wrap_close + "\n";
    }
    return s;
}

TEST_F(SceneBounds, ExpansionPastALimitStopsWithOneErrorNamingTheFile) {
    // A prefab of a thousand plain objects, and a chain of prefabs each placing ten of the one
    // before (11,111 placed by the fifth, 55,556 by the sixth).
    std::string crowd = "  name: Crowd\n  children:\n";
    for (int i = 0; i < 1000; ++i) crowd += "    - {name: C" + std::to_string(i) + "}\n";
    prefab("Crowd", crowd);
    prefab("P0", "  name: Leaf\n");
    for (int i = 1; i <= 5; ++i) {
        std::string p = "  name: P" + std::to_string(i) + "\n  children:\n";
        for (int j = 0; j < (i == 5 ? 5 : 10); ++j) p += "    - {prefab: P" + std::to_string(i - 1) + "}\n";
        prefab("P" + std::to_string(i), p);
    }
    std::string crowds = "format: 1\nobjects:\n  - &c {prefab: Crowd}\n";
    for (int i = 0; i < 250; ++i) crowds += "  - *c\n";
    std::string long_list;
    for (int i = 0; i < 200000; ++i) long_list += "1,";
    std::string flood = "format: 1\nobjects:\n";
    for (int i = 0; i < 2000; ++i) flood += "  - 1\n";

    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"objects through aliases", "format: 1\nbombs:\n" + laughs("{name: a}", "{name: b, children: [", "]}") +
                                        "objects: [*l9]\n",
         "more than 1000000 YAML values once aliases are expanded"},
        {"a field's value through aliases",
         "format: 1\nbombs:\n" + laughs("[1, 2, 3]", "[", "]") +
             "objects:\n  - {name: A, components: [{class: Counter, value: *l9}]}\n",
         "more than 1000000 YAML values once aliases are expanded"},
        {"one prefab placed 251 times", crowds, "more than 200000 objects once prefabs are placed"},
        {"prefabs placing prefabs", "format: 1\nobjects:\n  - {prefab: P5}\n", "more than 50000 prefabs placed"},
        {"an error on every line", flood, "more than 500 errors: the rest is not checked"},
        // yaml-cpp reads an outermost flow collection whole before handing out its first value.
        {"one long flow list", "format: 1\nobjects:\n  - {name: A, components: [{class: Counter, value: [" + long_list + "1]}]}\n",
         "a [ ] or { } collection of more than 100000 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        std::vector<LoadError> errors = build(c.text);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(errors.empty());
        const LoadError& last = errors.back();
        EXPECT_NE(last.message.find(c.message), std::string::npos) << last.str();
        EXPECT_FALSE(last.file.empty()) << last.str();
        EXPECT_LE(errors.size(), 502u);
        EXPECT_LT(seconds, 20.0) << "refused only after " << seconds << " s";
    }
    // Where the limit was passed: the prefab chain's last placement is in P1's file.
    std::vector<LoadError> chain = build("format: 1\nobjects:\n  - {prefab: P5}\n");
    ASSERT_FALSE(chain.empty());
    EXPECT_NE(chain.back().file.find("prefabs/P"), std::string::npos) << chain.back().str();
    // Just under the limits, the same shapes load.
    std::string fewer = "format: 1\nobjects:\n  - &c {prefab: Crowd}\n";
    for (int i = 0; i < 99; ++i) fewer += "  - *c\n";
    EXPECT_TRUE(build(fewer).empty());
    EXPECT_TRUE(build("format: 1\nobjects:\n  - {prefab: P4}\n").empty());
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space capped a little above what the process already uses, a large scene
// runs out of memory part way: the build ends with the load error, not std::bad_alloc.
TEST_F(SceneBounds, RunningOutOfMemoryIsALoadError) {
    std::string big = "format: 1\nobjects:\n";
    for (int i = 0; i < 60000; ++i) big += "  - {name: O" + std::to_string(i) + ", position: [1, 2, 3], tag: t}\n";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ifstream status("/proc/self/statm");
        size_t pages = 0;
        status >> pages;
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        rlimit r{cap, cap};
        ::setrlimit(RLIMIT_AS, &r);
        std::vector<LoadError> errors = build(big);
        bool oom = false;
        for (auto& e : errors) oom |= e.message.find("out of memory") != std::string::npos;
        std::_Exit(errors.empty() ? 3 : oom ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the load ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: it loaded under the cap, 4: another error";
}
#endif

}  // namespace
}  // namespace rb::test
