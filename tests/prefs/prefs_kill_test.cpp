// A save() that has returned must survive the process being killed at any moment, and the file
// left behind must open cleanly. A child process saves in a loop and reports each returned save
// through a pipe; the parent kills it with SIGKILL after a random few milliseconds and checks what
// the next run finds.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "engine/prefs/Prefs.h"
#include "prefs_test_util.h"

namespace rb::test {
namespace {

std::string name_for(int32_t n) { return "player-" + std::to_string(n); }

// Runs in the child until killed. Every few dozen saves it closes and reopens the store, so kills
// also land in the checkpoint on close and in the recovery on open.
[[noreturn]] void save_forever(const fs::path& dir, int ack_fd, unsigned seed) {
    std::minstd_rand rng(seed);
    Log::clear();
    auto store = PrefsStore::open(dir);
    if (store->path().empty() || !Log::lines().empty()) std::_Exit(4);
    int32_t n = store->get_int("coins");
    for (int until_reopen = 20 + static_cast<int>(rng() % 60);; --until_reopen) {
        ++n;
        store->set_int("coins", n);
        store->set_string("namefor", name_for(n));
        store->save();
        if (!Log::lines().empty()) std::_Exit(5);  // a failed save logs; it must not be acknowledged
        if (::write(ack_fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) std::_Exit(6);
        if (until_reopen == 0) {
            store.reset();
            store = PrefsStore::open(dir);
            until_reopen = 20 + static_cast<int>(rng() % 60);
        }
    }
}

TEST(PrefsKillTest, NoReturnedSaveIsLostWhenTheProcessIsKilled) {
    Log::set_echo(false);
    TempDir tmp;
    constexpr int trials = 300;
    constexpr int trials_per_folder = 10;  // a fresh folder now and then, so creation is killed too
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 6000);

    int lost = 0, unreadable = 0, torn = 0, child_failed = 0, with_acks = 0;
    fs::path dir;
    int32_t durable = 0;  // what an earlier trial found in this folder
    for (int t = 0; t < trials; ++t) {
        if (t % trials_per_folder == 0) {
            dir = tmp.path() / ("run" + std::to_string(t));
            durable = 0;
        }
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const unsigned child_seed = static_cast<unsigned>(rng());
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            save_forever(dir, fds[1], child_seed);
        }
        ::close(fds[1]);
        // Half the kills count from the first returned save, so they land in a running store
        // however slow the machine; the other half count from the start, to hit opening and
        // creating the store.
        int32_t acked = 0, n = 0;
        if (t % 2 == 1) {
            pollfd pfd{fds[0], POLLIN, 0};
            if (::poll(&pfd, 1, 10'000) == 1 && ::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
                acked = n;
            }
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) {
            ++child_failed;
            ADD_FAILURE() << "trial " << t << ": the child stopped by itself, status " << status;
        }
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked = n;
        ::close(fds[0]);
        if (acked > durable) ++with_acks;
        const int32_t must_have = std::max(acked, durable);

        const fs::path file = store_file(dir);
        bool readable = true;
        if (fs::exists(file)) {
            if (const std::string check = integrity_of(file); check != "ok") {
                readable = false;
                ADD_FAILURE() << "trial " << t << ": integrity_check says " << check;
            }
        } else if (must_have > 0) {
            readable = false;
            ADD_FAILURE() << "trial " << t << ": the store file is gone";
        }

        Log::clear();
        int32_t coins = 0;
        {
            auto store = PrefsStore::open(dir);
            if (store->path().empty() || !Log::lines().empty() || !corrupt_files(dir).empty()) {
                readable = false;
                ADD_FAILURE() << "trial " << t << ": did not open cleanly: "
                              << (Log::lines().empty() ? "a moved-aside file is there" : Log::lines().front().text);
            }
            coins = store->get_int("coins");
            const std::string name = store->get_string("namefor");
            // Both keys go in one transaction: never one without the other.
            if (coins > must_have + 1 || (coins > 0 && name != name_for(coins))) {
                ++torn;
                ADD_FAILURE() << "trial " << t << ": coins " << coins << " with name '" << name << "', acked "
                              << acked;
            }
        }
        if (!readable) ++unreadable;
        if (coins < must_have) {
            ++lost;
            ADD_FAILURE() << "trial " << t << ": coins " << coins << " but " << must_have << " was saved";
        }
        durable = std::max(durable, coins);
    }
    std::printf("%d trials (%d killed after an acknowledged save), %d lost, %d unreadable, %d torn, %d failed\n",
                trials, with_acks, lost, unreadable, torn, child_failed);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GE(with_acks, trials / 2) << "kills should land in a running store";
}

}  // namespace
}  // namespace rb::test
