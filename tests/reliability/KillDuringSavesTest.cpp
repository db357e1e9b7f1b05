// The game killed with SIGKILL at random moments while it plays kills and saves: after each
// trial the store opens cleanly, passes SQLite's integrity check and holds every save that had
// returned. The child is the real game (reliability_driver play: the program's set-up, the
// survival arena, the level controller's coins and save at each kill), so the kills land in
// start-up, in the store's opening and creation, in frames, in saves and in the log flushes at
// scene changes. Every key an acknowledged save listed is checked, not only the coins.
// tests/prefs/prefs_kill_test.cpp does the same to the store on its own.
//
// The result screens: the game stopped on a story level's complete panel (reliability_driver
// story), by SIGKILL or by SIGTERM, SIGINT or SIGHUP (which end it as a clean quit). The next
// start finds everything the panel announced: the unlock, the rank, the coins, every key.
//
// 200 trials in the normal run, 60 on the result screens; 1,000 and 300 with RB_LONG=1
// (ctest -R LongRun).
#include <algorithm>
#include <mutex>
#include <random>
#include <thread>

#include "Harness.h"
#include "engine/prefs/Prefs.h"

namespace rb::test {
namespace {

constexpr int k_trials_per_folder = 10;  // then a fresh folder, so creation is killed too

struct Tally {
    std::mutex m;
    int trials = 0, after_ack = 0, lost = 0, unreadable = 0, torn = 0, child_failed = 0;
    int32_t most_coins = 0;
    std::vector<std::string> failures;
    void fail(std::string f) {
        if (failures.size() < 20) failures.push_back(std::move(f));
    }
};

// One worker: a run of trials in its own folders, one after another.
void trials(int worker, int count, unsigned seed, const fs::path& scratch, Tally& tally) {
    std::mt19937 rng(seed);
    fs::path dir;
    int32_t durable = 0;  // what an earlier trial of this folder found
    // Start-up takes far longer under the sanitizers; the kills from the start must still
    // spread over it and the first kills.
    const int from_start_ms = under_asan() ? 600 : 200;
    for (int t = 0; t < count; ++t) {
        if (t % k_trials_per_folder == 0) {
            dir = scratch / ("w" + std::to_string(worker) + "-" + std::to_string(t));
            durable = 0;
        }
        const std::string reload = std::to_string(std::uniform_int_distribution<int>(5, 60)(rng));
        Child child({driver_program(), "play", "--data-dir", dir.string(), "--reload-every", reload});
        const auto started = std::chrono::steady_clock::now();
        bool after_ack = false;
        if (t % 2 == 1) {
            // From the first returned save, so the kill lands in a running game however slow
            // the machine.
            child.read_until(started + std::chrono::seconds(60),
                             [](const std::string& out) { return out.find('\n') != std::string::npos; });
            after_ack = true;
            child.read_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(rng)));
        } else {
            child.read_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, from_start_ms)(rng)));
        }
        child.kill_now();
        const int status = child.wait();
        const int32_t acked = last_saved(child.out_text);
        const int32_t must_have = std::max(acked, durable);
        const std::string where = "trial " + std::to_string(worker) + "/" + std::to_string(t) + ": ";

        std::lock_guard<std::mutex> lock(tally.m);  // the log and the counts are shared
        ++tally.trials;
        tally.after_ack += acked > durable;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ++tally.child_failed;
            tally.fail(where + "the game stopped by itself, status " + std::to_string(status) + ": " +
                       child.err_text.substr(child.err_text.size() > 600 ? child.err_text.size() - 600 : 0));
            continue;
        }
        if (after_ack && acked == 0) {
            ++tally.child_failed;
            tally.fail(where + "no save was acknowledged within a minute");
            continue;
        }
        const fs::path file = store_file(dir);
        bool readable = true;
        if (fs::exists(file)) {
            if (const std::string check = integrity_of(file); check != "ok") {
                readable = false;
                tally.fail(where + "integrity_check says " + check);
            }
        } else if (must_have > 0) {
            readable = false;
            tally.fail(where + "the store file is gone");
        }
        Log::clear();
        int32_t coins = 0;
        {
            auto store = PrefsStore::open(dir);
            if (store->path().empty() || !Log::lines().empty() || !corrupt_files(dir).empty()) {
                readable = false;
                tally.fail(where + "did not open cleanly: " +
                           (Log::lines().empty() ? std::string("a moved-aside file is there") : std::string(Log::lines().front().text)));
            }
            coins = store->get_int("coins");
        }
        // The keys a save listed that the kills do not change are in the file as listed.
        for (const auto& [key, value] : keys_of(last_line(child.out_text, "saved "))) {
            if (key == "coins") continue;
            const auto reader = PrefsStore::open(dir);
            if (reader->get_int(key, -1) != value) {
                ++tally.lost;
                tally.fail(where + key + " " + std::to_string(reader->get_int(key, -1)) + " but " +
                           std::to_string(value) + " was saved");
            }
        }
        if (!readable) ++tally.unreadable;
        if (coins < must_have) {
            ++tally.lost;
            tally.fail(where + "coins " + std::to_string(coins) + " but " + std::to_string(must_have) + " was saved");
        }
        // A kill pays 10 (60 for an arena guard, whose death reaches both survival controllers)
        // and saves; a save under way when the kill came may have landed without its
        // acknowledgement, never more.
        if (coins > must_have + 60 || coins % 10 != 0) {
            ++tally.torn;
            tally.fail(where + "coins " + std::to_string(coins) + " after " + std::to_string(must_have) + " was saved");
        }
        durable = std::max(durable, coins);
        tally.most_coins = std::max(tally.most_coins, coins);
    }
}

void kill_trials(int total) {
    Log::set_echo(false);
    TempDir tmp;
    const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
    Tally tally;
    std::random_device seeds;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
        const int count = total / workers + (w < total % workers ? 1 : 0);
        pool.emplace_back(trials, w, count, seeds(), tmp.path(), std::ref(tally));
    }
    for (auto& th : pool) th.join();
    Log::set_echo(true);
    std::printf("%d trials on %d workers (%d killed after an acknowledged save), %d lost, %d unreadable, "
                "%d torn, %d failed; most coins in one folder %d\n",
                tally.trials, workers, tally.after_ack, tally.lost, tally.unreadable, tally.torn, tally.child_failed,
                tally.most_coins);
    for (const auto& f : tally.failures) ADD_FAILURE() << f;
    EXPECT_EQ(tally.trials, total);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.unreadable, 0);
    EXPECT_EQ(tally.torn, 0);
    EXPECT_EQ(tally.child_failed, 0);
    EXPECT_GE(tally.after_ack, total / 3) << "kills should land in a running game";
}

// One worker of the result-screen trials: each trial plays from where the last one stopped.
void result_screen_trials(int worker, int count, unsigned seed, const fs::path& scratch, Tally& tally) {
    std::mt19937 rng(seed);
    const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
    const fs::path dir = scratch / ("story" + std::to_string(worker));
    for (int t = 0; t < count; ++t) {
        const int sig = signals[std::uniform_int_distribution<int>(0, 3)(rng)];
        const std::string where = "story trial " + std::to_string(worker) + "/" + std::to_string(t) + " (SIG" +
                                  sigabbrev_np(sig) + "): ";
        Child child({driver_program(), "story", "--data-dir", dir.string()});
        child.read_until(std::chrono::steady_clock::now() + std::chrono::seconds(90),
                         [](const std::string& out) { return out.find("shown ") != std::string::npos && out.back() == '\n'; });
        child.read_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(rng)));
        child.send(sig);
        const bool ended = child.wait_for(std::chrono::seconds(30));
        const int status = child.wait();
        const std::string shown = last_line(child.out_text, "shown ");
        // On the panel when stopped: nothing changed since it was shown.
        const size_t left = child.out_text.rfind("leaving");
        const bool on_panel = !shown.empty() && (left == std::string::npos || left < child.out_text.rfind(shown));

        std::lock_guard<std::mutex> lock(tally.m);
        ++tally.trials;
        tally.after_ack += on_panel;
        const bool clean = sig == SIGKILL ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                                          : ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean || shown.empty()) {
            ++tally.child_failed;
            tally.fail(where + (shown.empty() ? "no result screen within 90 s" : "status " + std::to_string(status)) +
                       ": " + child.err_text.substr(child.err_text.size() > 600 ? child.err_text.size() - 600 : 0));
            continue;
        }
        Log::clear();
        const auto store = PrefsStore::open(dir);
        if (store->path().empty() || !Log::lines().empty() || !corrupt_files(dir).empty()) {
            ++tally.unreadable;
            tally.fail(where + "did not open cleanly");
            continue;
        }
        for (const auto& [key, value] : keys_of(shown)) {
            const int32_t got = store->get_int(key, -1);
            // Off the panel already, the next level may have raised the progress since.
            const bool kept = on_panel ? got == value : key == "rank" ? got >= 0 : got >= value;
            if (!kept) {
                ++tally.lost;
                tally.fail(where + key + " " + std::to_string(got) + " but the result screen showed " + std::to_string(value));
            }
        }
        tally.most_coins = std::max(tally.most_coins, store->get_int("coins"));
    }
}

void result_screen_kills(int total) {
    Log::set_echo(false);
    TempDir tmp;
    const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
    Tally tally;
    std::random_device seeds;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
        const int count = total / workers + (w < total % workers ? 1 : 0);
        pool.emplace_back(result_screen_trials, w, count, seeds(), tmp.path(), std::ref(tally));
    }
    for (auto& th : pool) th.join();
    Log::set_echo(true);
    std::printf("%d result-screen trials on %d workers (%d stopped on the panel), %d lost, %d unreadable, %d failed; "
                "most coins %d\n",
                tally.trials, workers, tally.after_ack, tally.lost, tally.unreadable, tally.child_failed, tally.most_coins);
    for (const auto& f : tally.failures) ADD_FAILURE() << f;
    EXPECT_EQ(tally.trials, total);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.unreadable, 0);
    EXPECT_EQ(tally.child_failed, 0);
    EXPECT_GE(tally.after_ack, total / 2) << "the stops should land on the panel";
}

TEST(KillDuringSaves, TwoHundredTrials) { kill_trials(200); }

TEST(KillDuringSaves, SixtyOnTheResultScreens) { result_screen_kills(60); }

TEST(KillDuringSaves, LongRunThreeHundredOnTheResultScreens) {
    if (!long_runs_wanted()) GTEST_SKIP() << "the long form runs with RB_LONG=1";
    result_screen_kills(300);
}

TEST(KillDuringSaves, LongRunThousandTrials) {
    if (!long_runs_wanted()) GTEST_SKIP() << "the long form runs with RB_LONG=1";
    kill_trials(1000);
}

}  // namespace
}  // namespace rb::test
