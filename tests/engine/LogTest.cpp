// The log's terminal level and its file: the in-memory sink keeps every line whatever is
// shown, the file gets every line with its level, and the files of earlier runs rotate.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "tests/common/TempDir.h"

namespace rb {
namespace {

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogFile : public ::testing::Test {
protected:
    void TearDown() override {
        Log::close_file();
        Log::set_echo_level(LogLevel::info);
        Log::set_echo(false);
    }
    test::TempDir dir;
};

TEST_F(LogFile, TerminalShowsWarningsOnlyWhileSinkAndFileKeepEveryLine) {
    Log::clear();
    std::string file = rotate_log_files(dir.path().string(), "ridgeback", 3);
    ASSERT_TRUE(Log::open_file(file));
    Log::set_echo(true);
    Log::set_echo_level(LogLevel::warning);
    testing::internal::CaptureStderr();
    log_info("Loading Game...");
    log_warn("a warning");
    log_error("an error");
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "warning: a warning\nerror: an error\n");
    ASSERT_EQ(Log::lines().size(), 3u);
    EXPECT_EQ(Log::lines()[0].text, "Loading Game...");
    EXPECT_EQ(read(file), "Loading Game...\nwarning: a warning\nerror: an error\n");
}

TEST_F(LogFile, RotationKeepsTheLastRuns) {
    const std::string d = dir.path().string();
    for (int run = 1; run <= 5; ++run) {
        std::string file = rotate_log_files(d, "ridgeback", 3);
        EXPECT_EQ(file, d + "/ridgeback.log");
        ASSERT_TRUE(Log::open_file(file));
        log_info("run " + std::to_string(run));
        Log::close_file();
    }
    EXPECT_EQ(read(d + "/ridgeback.log"), "run 5\n");
    EXPECT_EQ(read(d + "/ridgeback.1.log"), "run 4\n");
    EXPECT_EQ(read(d + "/ridgeback.2.log"), "run 3\n");
    EXPECT_FALSE(std::ifstream(d + "/ridgeback.3.log").good()) << "only three runs are kept";
}

TEST_F(LogFile, AFileThatCannotBeOpenedChangesNothing) {
    ASSERT_TRUE(Log::open_file(dir.path().string() + "/a.log"));
    EXPECT_FALSE(Log::open_file(dir.path().string() + "/no/such/folder/b.log"));
    log_info("still here");
    Log::close_file();
    EXPECT_EQ(read(dir.path().string() + "/a.log"), "still here\n");
}

// The sink keeps each line's characters in blocks of its own: a line must read the same after
// thousands more have filled further blocks, a line longer than a block must be whole, and the
// lines after a clear() (which reuses the blocks) must not overwrite or be confused with
// earlier ones.
TEST(LogSink, LinesReadTheSameAcrossBlocksAndAfterAClear) {
    Log::set_echo(false);
    Log::clear();
    auto line = [](int k) { return "line " + std::to_string(k) + " " + std::string(static_cast<size_t>(k % 200), 'x'); };
    const std::string longest(300 * 1024, 'L');
    for (int k = 0; k < 20000; ++k) {
        log_info(line(k));
        if (k == 7000) log_warn(longest);
    }
    log_info("");
    ASSERT_EQ(Log::lines().size(), 20002u);
    for (int k : {0, 1, 6999, 7000, 12345, 19999}) EXPECT_EQ(Log::lines()[static_cast<size_t>(k + (k > 7000))].text, line(k));
    EXPECT_EQ(Log::lines()[7001].level, LogLevel::warning);
    EXPECT_EQ(Log::lines()[7001].text, longest);
    EXPECT_EQ(Log::lines().back().text, "");

    Log::clear();
    EXPECT_TRUE(Log::lines().empty());
    for (int k = 0; k < 5000; ++k) log_info("again " + std::to_string(k));
    ASSERT_EQ(Log::lines().size(), 5000u);
    EXPECT_EQ(Log::lines()[0].text, "again 0");
    EXPECT_EQ(Log::lines()[4999].text, "again 4999");
    Log::clear();
}

}  // namespace
}  // namespace rb
