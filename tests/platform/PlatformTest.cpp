/*
 * Checks what the platform layer does with web addresses, quit requests, build settings and the
 * local time. An address is first accepted or refused, accepted ones are recorded, and outside
 * headless mode they then go to an opener, which the tests replace by a callback or by a script
 * found through PATH. Platform, Engine and the log are global, so the fixture resets them around
 * each test.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <csignal>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/common/TempDir.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::get().reset();
        Log::clear();
        Log::set_echo(false);
        Platform::reset();
    }
    void TearDown() override {
        Platform::reset();
        Engine::get().reset();
    }
    // Looks for the text in warnings only, so the same words logged at another level do not count.
    static bool warned(const std::string& part) {
        for (auto& l : Log::lines())
            if (l.level == LogLevel::warning && l.text.find(part) != std::string::npos) return true;
        return false;
    }
};

// Addresses that a shell would act on: handed over, they must arrive exactly as given.
const char* const k_hostile_web_addresses[] = {
    "https://example.com/a?x=1&y=2;rm -rf ~",
    "http://example.com/$(touch /tmp/rb-pwned)",
    "https://example.com/`id`",
    "https://example.com/\"double\" 'single'",
    "https://example.com/with spaces | cat",
    "HTTPS://EXAMPLE.COM/UPPER",
    "hTtP://mixed.case/",
};

// Never handed to the opener at all.
const char* const k_refused[] = {
    "",
    "file:///etc/passwd",
    "javascript:alert(1)",
    "ftp://example.com/",
    "mailto:someone@example.com",
    "http://",
    "https:/one-slash.com",
    " https://leading-space.com",
    "xdg-open https://example.com",
    "https://example.com/\nrm -rf ~",
    "https://example.com/\r\n",
    "https://example.com/\ttab",
    "https://example.com/\x7f",
};

TEST_F(PlatformTest, WebAddressesReachTheOpenerUnchangedAndAnythingElseNever) {
    Platform::set_headless(false);
    std::vector<std::string> handed;
    // The callback holds a reference to `handed`, a local of this test. It must not be called
    // after the test body ends; the reset in TearDown comes later but opens nothing.
    Platform::set_url_opener([&](const std::string& url) {
        handed.push_back(url);
        return true;
    });
    for (const char* url : k_hostile_web_addresses) {
        EXPECT_TRUE(Platform::open_url(url)) << url;
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back(), url);
    }
    EXPECT_EQ(handed.size(), std::size(k_hostile_web_addresses));
    for (const char* url : k_refused) {
        // Clearing the log for each address ties the warning to that address, not to an earlier
        // one.
        Log::clear();
        EXPECT_FALSE(Platform::open_url(url)) << url;
        EXPECT_TRUE(warned("only http and https addresses are opened")) << url;
    }
    EXPECT_EQ(handed.size(), std::size(k_hostile_web_addresses)) << "a refused address reached the opener";
    EXPECT_EQ(Platform::opened_urls(), handed);
    // The address is never given to a shell, so a string_view that is not NUL-terminated is
    // fine too.
    std::string_view cut = std::string_view("https://a.com/xyz").substr(0, 15);
    // The first 15 characters end after the x, while the literal goes on with yz. Code that read
    // up to the terminating NUL would hand over the longer address.
    EXPECT_TRUE(Platform::open_url(cut));
    EXPECT_EQ(handed.back(), "https://a.com/x");
}

TEST_F(PlatformTest, HeadlessRecordsAndOpensNothing) {
    int calls = 0;
    Platform::set_url_opener([&](const std::string&) { return ++calls, true; });
    Platform::set_headless(true);
    EXPECT_TRUE(Platform::open_url("https://example.com/rate"));
    EXPECT_FALSE(Platform::open_url("file:///etc/passwd"));
    EXPECT_EQ(calls, 0);
    // The refused file address is not recorded, so the list holds accepted addresses even when
    // nothing is opened.
    EXPECT_EQ(Platform::opened_urls(), std::vector<std::string>{"https://example.com/rate"});
}

TEST_F(PlatformTest, AnOpenerThatFailsIsReported) {
    Platform::set_headless(false);
    Platform::set_url_opener([](const std::string&) { return false; });
    EXPECT_FALSE(Platform::open_url("https://example.com/"));
    EXPECT_TRUE(warned("could not hand \"https://example.com/\" to the browser"));
}

// The real opener with a stand-in xdg-open first on PATH: it writes down the arguments it got.
class DefaultOpenerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (const char* p = std::getenv("PATH")) old_path_ = p;
        Platform::set_headless(false);
    }
    void TearDown() override {
        if (opener_pid_ > 0) kill(opener_pid_, SIGTERM);  // the stand-in we started, by its pid
        setenv("PATH", old_path_.c_str(), 1);
        PlatformTest::TearDown();
    }
    void install_fake_opener() {
        setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
        std::ofstream s(dir_ / "xdg-open");
        // Written to a temporary name and renamed, so the test never reads half a file. It
        // then lingers as a browser would, to show that open_url does not wait for it.
        s << "#!/bin/sh\n"
          << "printf '%s\\n' \"$$\" \"$#\" \"$1\" > '" << (dir_ / "args.tmp").string() << "'\n"
          << "mv '" << (dir_ / "args.tmp").string() << "' '" << (dir_ / "args").string() << "'\n"
          << "exec sleep 30\n";
        // The file must be closed before it is run: its text has to be on disk, and Linux refuses
        // to execute a file still open for writing. The script's `exec` keeps its pid, so the pid
        // it wrote down is also that of the lingering `sleep`.
        s.close();
        fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    }
    // What the stand-in got: its pid, the number of arguments and the first one.
    std::vector<std::string> wait_for_args() {
        // Waits at most 200 * 50 ms = 10 s. If the file never appears the result is empty, and the
        // caller's check of the size fails.
        for (int i = 0; i < 200 && !fs::exists(dir_ / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(dir_ / "args");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        if (!lines.empty()) opener_pid_ = std::atoi(lines[0].c_str());
        return lines;
    }
    // Must stay above `dir_`, which is initialised from it: members are initialised in the order
    // of their declaration.
    TempDir tmp_{"rb-opener"};
    fs::path dir_ = tmp_.path();
    std::string old_path_;
    pid_t opener_pid_ = 0;
};

TEST_F(DefaultOpenerTest, HandsTheAddressAsOneArgumentWithoutAShellAndDoesNotWait) {
    install_fake_opener();
    // A shell would run the `touch` in this address and leave a file named pwned. The test looks
    // for that file at the end.
    std::string url = "https://example.com/a b?x=1&y=$(touch " + (dir_ / "pwned").string() + ")`id`'\"";
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(Platform::open_url(url));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "open_url waited for the opener";
    auto args = wait_for_args();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], "1");
    EXPECT_EQ(args[2], url);
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(DefaultOpenerTest, AMissingOpenerIsAWarningNotACrash) {
    setenv("PATH", dir_.c_str(), 1);  // an empty folder: no xdg-open anywhere
    EXPECT_FALSE(Platform::open_url("https://example.com/"));
    EXPECT_TRUE(warned("cannot start xdg-open"));
    EXPECT_EQ(Platform::opened_urls().size(), 1u);  // it was accepted, only not opened
}

TEST_F(PlatformTest, QuitAsksTheEngine) {
    EXPECT_FALSE(Platform::quit_requested());
    Platform::quit();
    EXPECT_TRUE(Platform::quit_requested());
    EXPECT_TRUE(Engine::get().quit_requested());
}

TEST_F(PlatformTest, CurrentPlatformAndSettings) {
    EXPECT_EQ(Platform::current(), "Linux");
    EXPECT_FALSE(Platform::is_ios());
    Platform::set_current("IPhonePlayer");
    EXPECT_TRUE(Platform::is_ios());

    BuildSettings s;
    s.scenes = {"Main_Menu"};
    s.values = {{"links.rateUsLink", "https://example.com/rate"}};
    Platform::set_settings(s);
    EXPECT_EQ(Platform::settings().scenes, s.scenes);
    EXPECT_EQ(Platform::setting("links.rateUsLink"), "https://example.com/rate");
    EXPECT_EQ(Platform::setting("links.none", "fallback"), "fallback");
    EXPECT_EQ(Platform::setting("links.none"), "");
}

TEST_F(PlatformTest, LocalTimeIsTheRealClockUnlessPinned) {
    auto seconds_of_day = [](const LocalTime& t) { return t.hours * 3600 + t.minutes * 60 + t.seconds; };
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    LocalTime real = Platform::local_time();
    int diff = std::abs(seconds_of_day(real) - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec));
    // Two seconds allow for the time between the two readings. Across midnight the difference
    // wraps: 23:59:59 is 86399 and 00:00:00 is 0, so 86399 also means one second apart.
    EXPECT_TRUE(diff <= 2 || diff >= 86400 - 2) << diff;

    LocalTime pinned{23, 59, 58};
    Platform::set_local_time_override(&pinned);
    pinned.hours = 1;  // the override is a copy
    LocalTime got = Platform::local_time();
    EXPECT_EQ(seconds_of_day(got), 23 * 3600 + 59 * 60 + 58);
    Platform::set_local_time_override(nullptr);
    diff = std::abs(seconds_of_day(Platform::local_time()) - seconds_of_day(real));
    EXPECT_TRUE(diff <= 2 || diff >= 86400 - 2) << diff;
}

}  // namespace
}  // namespace rb::test
