// save() of one changed key, as after each kill, against the plain way of keeping the same
// data safe in a file of one's own: write everything to a temporary file, fsync it, rename it
// over the old one and fsync the folder.
//
// The two alternate within one run, 1000 saves then 1000 file writes, so that whatever else the
// machine and its disk are doing falls on both alike; each is timed one by one and reported as
// p50/p99/p999 in microseconds, with the ratios of the file write to the store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/StoreBench.h"
#include "engine/prefs/Prefs.h"

namespace {
namespace fs = std::filesystem;
using rb::bench::k_game_keys;
using rb::bench::TempDir;
using Clock = std::chrono::steady_clock;



struct Percentiles {
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
};

Percentiles percentiles(std::vector<double> us) {
    Percentiles p;
    if (us.empty()) return p;
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))]; };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.p999 = at(0.999);
    p.max = us.back();
    return p;
}

// The same contents as the store holds, one "key=value" line each.
std::string serialise(int32_t coins) {
    std::string out;
    int n = 1;
    for (const char* key : k_game_keys) {
        out += key;
        out += '=';
        out += std::to_string(std::string_view(key) == "coins" ? coins : n++);
        out += '\n';
    }
    out += "namefor=Player\n";
    return out;
}

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// Temporary file, rename over the old file; with `flush`, an fsync of the file before the
// rename and of the folder after it. Without the flushes this keeps the same promise as the
// store's save() (the data survives the program being killed, not a power cut), so it is the
// fair yardstick; with them it is the strong one (survives a power cut too).
bool atomic_file_write(const fs::path& dir, const std::string& data, bool flush) {
    const fs::path tmp = dir / "prefs.txt.tmp", file = dir / "prefs.txt";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write_all(fd, data) && (!flush || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) return false;
    if (!flush) return true;
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

constexpr int k_block = 1000;

void BM_SaveAgainstFileWrite(benchmark::State& state) {
    TempDir store_dir("rb-save-bench"), file_dir("rb-save-bench");
    auto store = rb::PrefsStore::open(store_dir.path());
    if (store->path().empty()) {
        state.SkipWithError("the store did not open a file");
        return;
    }
    int n = 1;
    for (const char* key : k_game_keys) store->set_int(key, n++);
    store->set_string("namefor", "Player");
    store->save();

    std::vector<double> save_us, file_us, plain_us;
    save_us.reserve(static_cast<size_t>(state.max_iterations));
    file_us.reserve(static_cast<size_t>(state.max_iterations));
    plain_us.reserve(static_cast<size_t>(state.max_iterations));
    int32_t coins = 0;
    bool file_ok = true;
    int64_t k = 0;
    for (auto _ : state) {
        coins += 10;
        store->set_int("coins", coins);
        const auto t0 = Clock::now();
        store->save();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        save_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());

        // The file writes follow in blocks rather than one after each save: a device flush
        // just before a save would hold up the save's own write behind it, which no save
        // meets in play.
        if (++k % k_block != 0) continue;
        for (int j = 0; j < k_block; ++j) {
            const std::string data = serialise(coins);  // built outside the timing, as the store's row is
            const auto f0 = Clock::now();
            file_ok = atomic_file_write(file_dir.path(), data, true) && file_ok;
            const auto f1 = Clock::now();
            file_ok = atomic_file_write(file_dir.path(), data, false) && file_ok;
            const auto f2 = Clock::now();
            file_us.push_back(std::chrono::duration<double, std::micro>(f1 - f0).count());
            plain_us.push_back(std::chrono::duration<double, std::micro>(f2 - f1).count());
        }
    }
    if (!file_ok) {
        state.SkipWithError("the file write failed");
        return;
    }
    store.reset();  // the game's connection keeps its file to itself while open
    if (rb::PrefsStore::open(store_dir.path())->get_int("coins") != coins) {
        state.SkipWithError("the store lost a save");
        return;
    }
    const Percentiles s = percentiles(save_us), f = percentiles(file_us), plain = percentiles(plain_us);
    state.counters["save_p50_us"] = s.p50;
    state.counters["save_p99_us"] = s.p99;
    state.counters["save_p999_us"] = s.p999;
    state.counters["save_max_us"] = s.max;
    state.counters["file_p50_us"] = f.p50;
    state.counters["file_p99_us"] = f.p99;
    state.counters["file_p999_us"] = f.p999;
    state.counters["file_max_us"] = f.max;
    state.counters["p50_ratio"] = s.p50 > 0 ? f.p50 / s.p50 : 0;
    state.counters["p99_ratio"] = s.p99 > 0 ? f.p99 / s.p99 : 0;
    state.counters["plain_p50_us"] = plain.p50;
    state.counters["plain_p99_us"] = plain.p99;
    state.counters["plain_p50_ratio"] = s.p50 > 0 ? plain.p50 / s.p50 : 0;
    state.counters["plain_p99_ratio"] = s.p99 > 0 ? plain.p99 / s.p99 : 0;
}
// Enough saves to pass through the store's automatic log write-backs (one per ~4000 pages).
BENCHMARK(BM_SaveAgainstFileWrite)->UseManualTime()->Iterations(12000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
