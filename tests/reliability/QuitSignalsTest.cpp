// The program stopped from outside (the terminal's Ctrl+C, a closed terminal, a service
// manager's stop): SIGINT, SIGHUP and SIGTERM end a headless run as a clean quit does. The
// store is saved and closed (its log written back and gone), and the exit status is a normal
// quit's. A scenario stopped that way says where it stopped and does not pass.
#include <filesystem>
#include <thread>

#include "Harness.h"

namespace rb::test {
namespace {

class QuitSignals : public QuietLog {};

// Waits until the program plays: its first frame has run and what that frame wrote is saved
// (the program says so on its RIDGEBACK_SHOWN_FD).
bool wait_until_playing(Child& c, const fs::path& dir) {
    return c.wait_first_frame(std::chrono::seconds(120)) && fs::exists(store_file(dir));
}

TEST_F(QuitSignals, EndAHeadlessRunAsACleanQuit) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string name = sigabbrev_np(sig);
        SCOPED_TRACE("SIG" + name);
        TempDir tmp;
        const fs::path dir = tmp.path() / "data";
        Child c({ridgeback_program(), "--headless", "--data-dir", dir.string()}, false, true);
        ASSERT_TRUE(c.started());
        ASSERT_TRUE(wait_until_playing(c, dir)) << c.err_text;
        // The player's log is open while the game runs: the store is in use, not yet closed.
        EXPECT_TRUE(fs::exists(dir / "prefs.sqlite3-wal"));
        c.send(sig);
        ASSERT_TRUE(c.wait_for(std::chrono::seconds(30))) << "still running after SIG" << name;
        const int status = c.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.err_text;
        EXPECT_TRUE(has_line(c.err_text, "quit on SIG" + name + "; progress saved")) << c.err_text;
        EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3-wal")) << "the store was closed as at a clean quit";
        RawDb raw(store_file(dir));
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(raw.stored_ival("gun1"), "1") << "the main menu's first writes are in the file";
    }
}

TEST_F(QuitSignals, StopAScenarioWithoutPassingIt) {
    TempDir tmp;
    const fs::path script = tmp.path() / "long.scn", dir = tmp.path() / "data";
    write_bytes(script, "start\nseconds 100000\nexpect pref gun1 1\n");
    Child c({ridgeback_program(), "--headless", "--data-dir", dir.string(), "--script", script.string()}, false, true);
    ASSERT_TRUE(wait_until_playing(c, dir)) << c.err_text;
    c.send(SIGTERM);
    ASSERT_TRUE(c.wait_for(std::chrono::seconds(30)));
    const int status = c.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // At the line after the one running when the signal came (the long wait, or on a slow
    // machine the start before it).
    EXPECT_TRUE(has_line(c.out_text, script.string() + ":", ": stopped by SIGTERM before this line")) << c.out_text;
    EXPECT_TRUE(has_line(c.out_text, "0 passed, 1 failed")) << c.out_text;
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3-wal"));
}

}  // namespace
}  // namespace rb::test
