// Persistent store: integer reads (served from memory, read every frame by several components)
// and save() of one changed key (run on the frame thread after each kill).
//
// Save timings are taken one by one and reported as p50/p99/p999/max counters in microseconds,
// since a frame cares about the tail, not the mean. BM_ModeSurvey times the same commit on raw
// SQLite under each journal mode and synchronous level; it is the measurement behind the settings
// chosen in engine/prefs/Prefs.cpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/StoreBench.h"
#include "engine/prefs/Prefs.h"

namespace {
namespace fs = std::filesystem;
using rb::bench::k_game_keys;
using rb::bench::TempDir;
using Clock = std::chrono::steady_clock;



void fill(rb::PrefsStore& store) {
    int n = 1;
    for (const char* key : k_game_keys) store.set_int(key, n++);
    store.set_string("namefor", "Player");
    store.save();
}

class Samples {
public:
    explicit Samples(size_t expected) { us_.reserve(expected); }
    void add(Clock::duration d) { us_.push_back(std::chrono::duration<double, std::micro>(d).count()); }
    void report(benchmark::State& state) {
        if (us_.empty()) return;
        std::sort(us_.begin(), us_.end());
        const auto at = [&](double q) { return us_[std::min(us_.size() - 1, static_cast<size_t>(q * us_.size()))]; };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["p999_us"] = at(0.999);
        state.counters["max_us"] = us_.back();
    }

private:
    std::vector<double> us_;
};

void BM_GetIntHit(benchmark::State& state) {
    auto store = rb::PrefsStore::in_memory();
    fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int("coins", 0));
}
BENCHMARK(BM_GetIntHit);

void BM_GetIntMiss(benchmark::State& state) {
    auto store = rb::PrefsStore::in_memory();
    fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int("not_a_key", 0));
}
BENCHMARK(BM_GetIntMiss);

// Through the game's spelling, which adds the current-store indirection.
void BM_PrefsGetInt(benchmark::State& state) {
    auto store = rb::PrefsStore::in_memory();
    fill(*store);
    rb::Prefs::set_current(store.get());
    for (auto _ : state) benchmark::DoNotOptimize(rb::Prefs::GetInt("coins", 0));
    rb::Prefs::set_current(nullptr);
}
BENCHMARK(BM_PrefsGetInt);

// One changed key per save, as after each kill, on the real file. The argument is how many
// saves follow one another before a pause of a few frames with nothing to save (0: never), in
// which the log's write-back catches up and the log starts again from its beginning; back to
// back, the log only grows until the next scene change. The log's size at the end is reported.
void BM_SaveOneKey(benchmark::State& state) {
    TempDir dir("rb-prefs-bench");
    auto store = rb::PrefsStore::open(dir.path());
    if (store->path().empty()) {
        state.SkipWithError("store did not open a file");
        return;
    }
    fill(*store);
    Samples samples(static_cast<size_t>(state.max_iterations));
    const int64_t run = state.range(0);
    int32_t coins = 0;
    int64_t n = 0;
    for (auto _ : state) {
        store->set_int("coins", coins += 10);
        const auto t0 = Clock::now();
        store->save();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        samples.add(t1 - t0);
        if (run > 0 && ++n % run == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    samples.report(state);
    std::error_code ec;
    state.counters["log_mb"] = static_cast<double>(fs::file_size(dir.path() / "prefs.sqlite3-wal", ec)) / (1 << 20);
}
BENCHMARK(BM_SaveOneKey)->Arg(0)->Arg(1000)->UseManualTime()->Iterations(100000)->Unit(benchmark::kMicrosecond);

// save() with nothing changed: must not touch the disk at all.
void BM_SaveNothingChanged(benchmark::State& state) {
    TempDir dir("rb-prefs-bench");
    auto store = rb::PrefsStore::open(dir.path());
    fill(*store);
    for (auto _ : state) store->save();
}
BENCHMARK(BM_SaveNothingChanged);

const char* const journal_modes[] = {"DELETE", "TRUNCATE", "WAL"};
const char* const sync_levels[] = {"OFF", "NORMAL", "FULL"};

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void BM_ModeSurvey(benchmark::State& state) {
    const char* journal = journal_modes[state.range(0)];
    const char* sync = sync_levels[state.range(1)];
    state.SetLabel(std::string(journal) + "/" + sync);
    TempDir dir("rb-prefs-bench");
    const std::string file = (dir.path() / "survey.sqlite3").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
    exec(db, std::string("PRAGMA journal_mode=") + journal);
    exec(db, std::string("PRAGMA synchronous=") + sync);
    exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, sval TEXT)");
    sqlite3_stmt *begin, *upsert, *commit;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, 1, ?2, NULL)", -1, &upsert,
                       nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    const auto run = [](sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    };
    const auto put = [&](const char* key, int value) {
        run(begin);
        sqlite3_bind_text(upsert, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, value);
        run(upsert);
        run(commit);
    };
    for (const char* key : k_game_keys) put(key, 1);

    Samples samples(static_cast<size_t>(state.max_iterations));
    int coins = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        put("coins", coins += 10);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        samples.add(t1 - t0);
    }
    samples.report(state);
    sqlite3_finalize(begin);
    sqlite3_finalize(upsert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(BM_ModeSurvey)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
