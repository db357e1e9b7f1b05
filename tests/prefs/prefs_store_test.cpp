/*
 * Drives PrefsStore on real files, in memory and through the Prefs calls that forward to the
 * current store, and checks what is left in memory, on disk and in the log. A typical test opens a
 * store, changes it, saves or destroys it, then looks at the result another way: through a
 * reopened store, or with RawDb on a snapshot or on the closed file. Other tests first plant a
 * damaged, foreign or replaced file and check that play goes on in a fresh file or in memory. The
 * log is shared by the whole process, so several tests clear it before the step whose lines they
 * count.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "engine/prefs/Prefs.h"
#include "prefs_test_util.h"
#include "tests/common/FaultVfs.h"
#include "tests/common/StoreSnapshot.h"

namespace rb::test {
namespace {

using PrefsStoreTest = QuietLog;

// Gives each test a folder of its own, so the files one test leaves are not met by the next. The
// folder is a member of the fixture and therefore outlives the stores that the test bodies hold as
// locals, whose destructors still write into it.
class PrefsFileTest : public QuietLog {
protected:
    TempDir tmp;
    fs::path dir() const { return tmp.path(); }
};

TEST_F(PrefsStoreTest, AbsentKeysAndTheOtherKindReadAsTheDefault) {
    auto store = PrefsStore::in_memory();
    EXPECT_EQ(store->get_int("coins"), 0);
    EXPECT_EQ(store->get_int("coins", 7), 7);
    EXPECT_EQ(store->get_string("namefor"), "");
    EXPECT_EQ(store->get_string("namefor", "guest"), "guest");
    EXPECT_FALSE(store->has_key("coins"));

    store->set_int("coins", 5);
    store->set_string("namefor", "Ann");
    EXPECT_EQ(store->get_int("coins", 7), 5);
    // The kind belongs to the value and nothing is converted: the number 5 read as a text gives
    // the caller's default "d", not "5", and "Ann" read as a number gives 3.
    EXPECT_EQ(store->get_string("coins", "d"), "d");
    EXPECT_EQ(store->get_int("namefor", 3), 3);
    EXPECT_EQ(store->get_string("namefor", "guest"), "Ann");
    EXPECT_TRUE(store->has_key("coins"));
    EXPECT_TRUE(store->has_key("namefor"));

    // Keys are case-sensitive.
    EXPECT_FALSE(store->has_key("Coins"));
    EXPECT_EQ(store->get_int("Coins", 1), 1);

    // A write of the other kind replaces the value and its kind.
    store->set_string("coins", "ten");
    EXPECT_EQ(store->get_int("coins", -1), -1);
    EXPECT_EQ(store->get_string("coins"), "ten");

    // An empty text is a value, not an absence.
    store->set_string("empty", "");
    EXPECT_TRUE(store->has_key("empty"));
    EXPECT_EQ(store->get_string("empty", "def"), "");
}

TEST_F(PrefsFileTest, ValuesSurviveReopenExactly) {
    using namespace std::string_literals;
    // The s suffix carries the length, so the zero bytes stay inside the string. Built from a
    // plain literal, the key would end at "with".
    const std::string nul_key = "with\0nul"s;
    const std::string nul_text = "a\0b\0c"s;
    const std::string long_text(100'000, 'x');  // spills over many pages
    {
        auto store = PrefsStore::open(dir());
        // A store that cannot use its folder runs in memory with an empty path. Asserting the path
        // first makes sure that the reopen below really reads a file.
        ASSERT_EQ(store->path(), store_file(dir()));
        store->set_int("min", std::numeric_limits<int32_t>::min());
        store->set_int("max", std::numeric_limits<int32_t>::max());
        // The quote would end the SQL text early if the key were pasted into a statement. Reading
        // 1 back under exactly this key shows that it is handled as data.
        store->set_int("x'); DROP TABLE prefs; --", 1);
        store->set_int("", 2);
        store->set_int(nul_key, 3);
        store->set_string("namefor", "Zoë 狙击手");
        store->set_string("nul", nul_text);
        store->set_string("long", long_text);
        store->set_string("empty", "");
        store->save();
    }
    auto store = PrefsStore::open(dir());
    EXPECT_EQ(store->get_int("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->get_int("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->get_int("x'); DROP TABLE prefs; --"), 1);
    EXPECT_EQ(store->get_int(""), 2);
    EXPECT_EQ(store->get_int(nul_key), 3);
    // A key cut at its zero byte would have been stored under this name.
    EXPECT_FALSE(store->has_key("with"));
    EXPECT_EQ(store->get_string("namefor"), "Zoë 狙击手");
    EXPECT_EQ(store->get_string("nul"), nul_text);
    EXPECT_EQ(store->get_string("long"), long_text);
    EXPECT_TRUE(store->has_key("empty"));
    EXPECT_EQ(store->get_string("empty", "def"), "");
    EXPECT_EQ(Log::lines().size(), 0u);
}

TEST_F(PrefsFileTest, WritesReachTheFileAtSaveAndWhenTheStoreCloses) {
    auto store = PrefsStore::open(dir());
    const auto on_disk = [&](const char* key) {
        // The open store keeps its database locked against other connections, so the check reads a
        // snapshot. It is taken anew at each call and shows the disk as it is at that moment.
        StoreSnapshot now(dir());
        return RawDb(now.file()).stored_ival(key);
    };

    store->set_int("coins", 10);
    // nullopt means that there is no row at all: the set has reached memory only.
    EXPECT_EQ(on_disk("coins"), std::nullopt);
    store->save();
    EXPECT_EQ(on_disk("coins"), "10");

    store->set_int("coins", 20);
    store->set_int("rank", 9);
    // Still the value of the last save, while memory already holds 20.
    EXPECT_EQ(on_disk("coins"), "10");
    store.reset();  // no save(): the destructor flushes
    EXPECT_EQ(on_disk("coins"), "20");
    EXPECT_EQ(on_disk("rank"), "9");

    store = PrefsStore::open(dir());
    EXPECT_EQ(store->get_int("coins"), 20);
    EXPECT_EQ(store->get_int("rank"), 9);
}

// Hours of saves between two scene changes: the log is written back into the file as it goes
// (by the store's own thread), so it stays a few megabytes instead of growing with every save.
TEST_F(PrefsFileTest, TheLogIsWrittenBackBetweenSceneChanges) {
    auto store = PrefsStore::open(dir());
    const fs::path log = dir() / "prefs.sqlite3-wal";
    constexpr int k_saves = 12000;  // unwritten back, ~8 KB each: ~100 MB of log
    for (int i = 1; i <= k_saves; ++i) {
        store->set_int("coins", i);
        store->save();
        // Frames with nothing to save, in which the write-back catches up, as in play.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // The limit is 24 MiB, about a quarter of what 12000 saves would pile up. The size is taken
    // before the store closes, because a clean close writes the log back and removes it.
    EXPECT_LT(fs::file_size(log), 24u << 20) << "the log was written back while saves went on";
    store.reset();
    EXPECT_EQ(PrefsStore::open(dir())->get_int("coins"), k_saves);
}

TEST_F(PrefsFileTest, SaveWithNothingChangedWritesNothing) {
    auto store = PrefsStore::open(dir());
    store->set_int("gun1", 1);
    store->save();
    // Every commit appends to the log, so its bytes tell whether anything was written.
    const auto files = [&] {
        return read_bytes(store_file(dir())) + "|" + read_bytes(fs::path(store_file(dir()).string() + "-wal"));
    };
    // Taken after the first save, so the baseline already holds gun1 = 1 and later differences
    // come only from the saves that follow.
    const std::string before = files();

    store->save();
    // Compared inside EXPECT_TRUE, which keeps a failure from printing the bytes of both files.
    EXPECT_TRUE(files() == before);
    store->set_int("gun1", 1);  // the same value again, as the menu does on every start
    store->save();
    EXPECT_TRUE(files() == before);

    // The counter-check: a real change must alter the bytes, or the comparisons above would also
    // pass if files() could not see a write.
    store->set_int("gun1", 0);
    store->save();
    EXPECT_FALSE(files() == before);
}

// A save that cannot write (the disk is full, here) fails; the changes stay pending and the
// first save that can write them does.
TEST_F(PrefsFileTest, AFailedSaveKeepsItsChangesForTheNextOne) {
    // Comes before the open, since a SQLite connection takes its file layer when it is opened and
    // keeps it.
    FaultVfs::install();
    auto store = PrefsStore::open(dir());
    store->set_int("coins", 10);
    store->save();

    // Two saves fail in a row, the first with coins alone and the second with rank added. One log
    // line for both shows that repeated failures stay quiet, and the later save has to carry both
    // keys.
    FaultVfs::disk_full = true;
    store->set_int("coins", 20);
    store->save();
    store->set_int("rank", 1);
    store->save();
    // The switch is static, so left on it would also fail the writes of tests that run later in
    // this process.
    FaultVfs::disk_full = false;
    EXPECT_EQ(count_log(LogLevel::error, "failed (database or disk is full); will retry"), 1)
        << "once, not at every save";
    EXPECT_EQ(store->get_int("coins"), 20);
    // Memory is ahead of the file here: the game plays with 20 while the disk still has the 10 of
    // the last good save.
    EXPECT_EQ(RawDb(StoreSnapshot(dir()).file()).stored_ival("coins"), "10");

    // Nothing was set since the disk has room again, so this save can only write what the failed
    // ones left pending.
    store->save();
    StoreSnapshot after(dir());
    RawDb raw(after.file());
    EXPECT_EQ(raw.stored_ival("coins"), "20");
    EXPECT_EQ(raw.stored_ival("rank"), "1");
    EXPECT_EQ(count_log(LogLevel::info, "works again"), 1);
}

// The game's connection keeps its store to itself: a second copy of the game started on the
// same folder says so and plays from memory, and the first one's saves are untouched by it.
TEST_F(PrefsFileTest, ASecondCopyOfTheGameOnTheSameFolderPlaysFromMemory) {
    auto first = PrefsStore::open(dir());
    first->set_int("coins", 10);
    first->save();

    auto second = PrefsStore::open(dir());
    EXPECT_TRUE(second->path().empty()) << "the second copy writes nowhere";
    EXPECT_FALSE(second->has_key("coins"));
    EXPECT_EQ(count_log(LogLevel::error, "database is locked by another copy of the game); player data is kept in "
                                         "memory only for this run"),
              1);
    EXPECT_TRUE(corrupt_files(dir()).empty()) << "a locked store is not a bad one";
    // If the copy in memory ever reached the file, this 999 could turn up in the store that is
    // reopened at the end.
    second->set_int("coins", 999);
    second->save();

    first->set_int("coins", 20);
    first->save();
    EXPECT_EQ(count_log(LogLevel::error, "failed"), 0);
    // The second copy goes first, so whatever its destructor does happens while the first still
    // holds the file.
    second.reset();
    first.reset();
    EXPECT_EQ(PrefsStore::open(dir())->get_int("coins"), 20);
}

TEST_F(PrefsFileTest, ClearEmptiesMemoryAndFile) {
    auto store = PrefsStore::open(dir());
    store->set_int("coins", 500);
    store->set_string("namefor", "Ann");
    store->save();
    store->set_int("rank", 3);  // pending, must not come back either

    // Called with coins and namefor on disk and rank only in memory, so it has to drop stored and
    // pending values alike.
    store->clear();
    EXPECT_FALSE(store->has_key("coins"));
    EXPECT_FALSE(store->has_key("rank"));
    EXPECT_EQ(store->get_string("namefor", "none"), "none");
    {
        StoreSnapshot now(dir());
        // Counted with no save() in between: clear() empties the table itself and does not wait
        // for the next save.
        EXPECT_EQ(RawDb(now.file()).text("SELECT count(*) FROM prefs"), "0");
    }

    // The store stays usable after a clear. The destructor flushes gun2, and the old keys staying
    // away shows that the flush carries nothing from before the clear.
    store->set_int("gun2", 1);
    store.reset();
    store = PrefsStore::open(dir());
    EXPECT_FALSE(store->has_key("coins"));
    EXPECT_FALSE(store->has_key("namefor"));
    EXPECT_FALSE(store->has_key("rank"));
    EXPECT_EQ(store->get_int("gun2"), 1);
}

TEST_F(PrefsFileTest, FilesArePrivateToThePlayerWhateverTheUmask) {
    const fs::path nested = dir() / "share" / "ridgeback";
    // A umask of 0 removes no bits, so a folder created with 0777 would keep 0777 and fail the
    // checks below. The umask belongs to the whole process and is put back right after the open.
    const mode_t old = ::umask(0);
    auto store = PrefsStore::open(nested);
    ::umask(old);
    ASSERT_EQ(store->path(), store_file(nested));
    store->set_int("coins", 1);
    store->save();

    // The parent that open had to create on the way is as private as the folder itself.
    EXPECT_EQ(mode_of(dir() / "share"), 0700u);
    EXPECT_EQ(mode_of(nested), 0700u);
    EXPECT_EQ(mode_of(store_file(nested)), 0600u);
    const fs::path wal = nested / "prefs.sqlite3-wal";
    // The log and its index exist only while the store is open; a clean close removes both. The
    // store must therefore still be alive at these checks.
    ASSERT_TRUE(fs::exists(wal));
    EXPECT_EQ(mode_of(wal), 0600u);
    const fs::path index = nested / "prefs.sqlite3-shm";  // the log's index, shared with the write-back thread
    ASSERT_TRUE(fs::exists(index));
    EXPECT_EQ(mode_of(index), 0600u);
}

// A valid store with enough in it to span several pages, as bytes, and where its key index starts.
struct ValidStore {
    std::string bytes;
    // 0 means that the index was not found. Page 1 holds the schema, so no index of the table can
    // start at offset 0.
    size_t key_index_offset = 0;
};

// Builds the template that the damage cases copy from. The store is closed before its file is
// read, so all 201 rows are in that one file and its lock is gone when RawDb opens it.
ValidStore valid_store() {
    TempDir src;
    {
        auto store = PrefsStore::open(src.path());
        for (int i = 0; i < 200; ++i) store->set_int("key" + std::to_string(i), i);
        // Far longer than a page, so SQLite spreads it over several overflow pages and the file
        // has enough pages for the cuts to land in different places.
        store->set_string("long", std::string(20'000, 'q'));
    }
    ValidStore out;
    {
        RawDb raw(store_file(src.path()));
        const auto root = raw.text("SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'prefs'");
        const auto page_size = raw.text("PRAGMA page_size");
        // SQLite counts pages from 1, hence the minus one: a root page of 3 with pages of 4096
        // bytes starts at (3 - 1) * 4096 = 8192.
        if (root && page_size) out.key_index_offset = (std::stoul(*root) - 1) * std::stoul(*page_size);
    }
    out.bytes = read_bytes(store_file(src.path()));
    return out;
}

// One way for the store's path to hold something unusable. make receives the path and puts the bad
// thing there. The name also becomes the folder of the case, so names must differ and be valid as
// file names.
struct BadFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
};

TEST_F(PrefsFileTest, AFileThatIsNotAReadableStoreIsMovedAsideAndAFreshOneStarts) {
    const ValidStore store_bytes = valid_store();
    const std::string& valid = store_bytes.bytes;
    // Preconditions of the cases below: the cut in mid-page keeps 2 * 4096 + 1000 = 9192 bytes and
    // needs a file longer than that, and an index offset of 0 would put the noise over the file
    // header instead of the index.
    ASSERT_GT(valid.size(), 4u * 4096);
    ASSERT_GT(store_bytes.key_index_offset, 0u);
    // The inner lambda copies n, because the outer call has returned by the time make runs; valid
    // lives to the end of the test and can be held by reference.
    const auto truncated = [&](size_t n) { return [&valid, n](const fs::path& f) { write_bytes(f, valid.substr(0, n)); }; };
    const auto other_db = [](const char* sql) {
        // Writes through SQLite directly, without PrefsStore, so these files are sound databases
        // and only their tables make them unusable as a store.
        return [sql](const fs::path& f) {
            sqlite3* db = nullptr;
            sqlite3_open(f.c_str(), &db);
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            sqlite3_close(db);
        };
    };
    std::string noise(16 * 1024, '\0');
    // A fixed seed gives the same noise in every run, so a failing case can be repeated.
    std::mt19937 rng(1234);
    for (char& c : noise) c = static_cast<char>(rng());

    const BadFile cases[] = {
        {"empty file", truncated(0)},
        {"cut inside the header", truncated(10)},
        {"header only", truncated(100)},
        {"first page only", truncated(4096)},
        {"cut mid-page", truncated(2 * 4096 + 1000)},
        {"last page missing", truncated(valid.size() - 4096)},
        {"random bytes", [&](const fs::path& f) { write_bytes(f, noise); }},
        {"header then random bytes",
         [&](const fs::path& f) { write_bytes(f, valid.substr(0, 100) + noise.substr(100)); }},
        // The rows still read; only a look-up by key, as every save does, would meet the damage.
        {"key index damaged",
         [&](const fs::path& f) {
             // Overwrites the start of the index's root page, where SQLite keeps the header of the
             // page, and leaves the pages of the table whole. The length of the file does not
             // change either.
             std::string bytes = valid;
             bytes.replace(store_bytes.key_index_offset, 512, noise.substr(0, 512));
             write_bytes(f, bytes);
         }},
        {"plain text", [](const fs::path& f) { write_bytes(f, "coins=100\n"); }},
        {"database of another program", other_db("CREATE TABLE scores(name TEXT, points INTEGER);"
                                                 "INSERT INTO scores VALUES('ann', 3);")},
        {"prefs table with other columns",
         other_db("CREATE TABLE prefs(key TEXT PRIMARY KEY, value);INSERT INTO prefs VALUES('coins', 5);")},
        {"prefs table without a key", other_db("CREATE TABLE prefs(key TEXT, kind INTEGER, ival INTEGER, sval TEXT);")},
        {"prefs is a view", other_db("CREATE VIEW prefs(key, kind, ival, sval) AS SELECT 'coins', 1, 5, NULL;")},
        {"folder in its place",
         [](const fs::path& f) {
             // A folder cannot be compared as bytes, so a file inside it shows later that it was
             // moved with its contents.
             fs::create_directory(f);
             write_bytes(f / "inside.txt", "keep me");
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clear();
        const fs::path d = dir() / c.name;
        fs::create_directory(d);
        const fs::path file = store_file(d);
        c.make(file);
        // Type and bytes are noted before the open, since afterwards the same path names the fresh
        // store.
        const bool was_folder = fs::is_directory(file);
        const std::string bad_bytes = was_folder ? "" : read_bytes(file);
        {
            auto store = PrefsStore::open(d);
            EXPECT_EQ(store->path(), file);
            // key1 is in the template, so its absence shows that nothing is salvaged from a file
            // that is still partly readable.
            EXPECT_FALSE(store->has_key("key1"));
            EXPECT_FALSE(store->has_key("coins"));
            EXPECT_EQ(count_log(LogLevel::warning, "is not a readable store"), 1);
            // No save() follows; the destructor at the end of this block writes it, and the reopen
            // below relies on that.
            store->set_int("coins", 42);
        }

        // The bad file is kept, untouched, beside the fresh store.
        const auto aside = corrupt_files(d);
        ASSERT_EQ(aside.size(), 1u);
        if (was_folder) {
            EXPECT_EQ(read_bytes(aside[0] / "inside.txt"), "keep me");
        } else {
            EXPECT_EQ(read_bytes(aside[0]), bad_bytes);
        }

        // The fresh store works and is itself readable next time.
        Log::clear();
        auto again = PrefsStore::open(d);
        EXPECT_EQ(again->get_int("coins"), 42);
        EXPECT_EQ(Log::lines().size(), 0u);
        // Still one: the second open accepted the fresh store and moved nothing.
        EXPECT_EQ(corrupt_files(d).size(), 1u);
    }
}

// A player who deletes the store of a run that was killed leaves its log behind; the fresh store
// must not replay it.
TEST_F(PrefsFileTest, ALogWithoutItsStoreIsNotReplayedIntoAFreshOne) {
    // A child plays the killed run, so its lock on the store ends with it. The parent has no store
    // open at the fork, as a SQLite connection must not be carried into a child.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto store = PrefsStore::open(dir());
        for (int i = 0; i < 50; ++i) {
            store->set_int("old" + std::to_string(i), i);
            // Saved once per key, so the log holds many commits that a replay could bring back.
            store->save();
        }
        std::_Exit(0);  // no destructor: the log stays, not checkpointed
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Proves that the leftover log is really there; with an empty one the checks below would pass
    // without testing anything.
    ASSERT_GT(fs::file_size(dir() / "prefs.sqlite3-wal"), 0u);
    fs::remove(store_file(dir()));

    {
        auto store = PrefsStore::open(dir());
        EXPECT_EQ(store->path(), store_file(dir()));
        EXPECT_FALSE(store->has_key("old1"));
        store->set_int("coins", 5);
    }
    RawDb raw(store_file(dir()));
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    // The one row is coins; none of the fifty old keys came back.
    EXPECT_EQ(raw.text("SELECT count(*) FROM prefs"), "1");
    EXPECT_TRUE(corrupt_files(dir()).empty());
    EXPECT_EQ(Log::lines().size(), 0u);
}

TEST_F(PrefsFileTest, AMovedAsideNameAlreadyTakenGetsACounter) {
    const std::string garbage = "not a store";
    std::vector<fs::path> taken;
    const auto now = std::time(nullptr);
    // The name of a moved file carries the second of the move. Which second the open falls into is
    // not known beforehand, so seven names are taken, from one second before now to five after.
    for (auto t = now - 1; t <= now + 5; ++t) {
        taken.push_back(dir() / ("prefs.sqlite3.corrupt-" + std::to_string(t)));
        write_bytes(taken.back(), "older");
    }
    write_bytes(store_file(dir()), garbage);
    auto store = PrefsStore::open(dir());
    EXPECT_EQ(store->path(), store_file(dir()));

    const auto aside = corrupt_files(dir());
    // Seven older files and the one just moved make eight, so no taken name was overwritten.
    ASSERT_EQ(aside.size(), taken.size() + 1);
    for (const auto& p : taken) EXPECT_EQ(read_bytes(p), "older");
    int moved = 0;
    for (const auto& p : aside) {
        if (read_bytes(p) == garbage) {
            ++moved;
            // The counter follows the time and starts at 1, giving prefs.sqlite3.corrupt-<time>-1.
            EXPECT_TRUE(p.filename().string().ends_with("-1")) << p;
        }
    }
    EXPECT_EQ(moved, 1);
}

TEST_F(PrefsFileTest, RowsOfAnUnexpectedShapeAreSkippedWithAWarning) {
    {
        auto store = PrefsStore::open(dir());
        store->set_int("good", 42);
        store->set_string("name", "Ann");
    }
    {
        RawDb raw(store_file(dir()));
        // Planted after the store has closed. SQLite accepts all nine rows, as its column types do
        // not forbid them, so the reader has to check each one. A number needs kind 1 and an
        // integer in ival that fits int32_t: 5000000000 is above the maximum of 2147483647. A text
        // needs kind 2 and a real text in sval, so NULL and a blob are refused.
        raw.exec(
            "INSERT INTO prefs VALUES('text_in_ival', 1, 'abc', NULL);"
            "INSERT INTO prefs VALUES('real_in_ival', 1, 1.5, NULL);"
            "INSERT INTO prefs VALUES('too_big', 1, 5000000000, NULL);"
            "INSERT INTO prefs VALUES('null_ival', 1, NULL, NULL);"
            "INSERT INTO prefs VALUES('no_text', 2, 7, NULL);"
            "INSERT INTO prefs VALUES('blob_text', 2, NULL, X'4142');"
            "INSERT INTO prefs VALUES('odd_kind', 9, 1, 'x');"
            "INSERT INTO prefs VALUES('text_kind', 'int', 1, NULL);"
            "INSERT INTO prefs VALUES(X'6B6579', 1, 1, NULL);");
    }
    auto store = PrefsStore::open(dir());
    EXPECT_EQ(store->path(), store_file(dir()));
    EXPECT_EQ(store->get_int("good"), 42);
    EXPECT_EQ(store->get_string("name"), "Ann");
    for (const char* key : {"text_in_ival", "real_in_ival", "too_big", "null_ival", "no_text", "blob_text",
                            "odd_kind", "text_kind", "key"}) {
        EXPECT_FALSE(store->has_key(key)) << key;
    }
    // One warning for each planted row, while the two good rows are still read and the file stays
    // in its place.
    EXPECT_EQ(count_log(LogLevel::warning, "skipped a row"), 9);
    EXPECT_TRUE(corrupt_files(dir()).empty());

    // Writing a skipped key replaces its row.
    store->set_int("too_big", 7);
    store.reset();
    Log::clear();
    store = PrefsStore::open(dir());
    EXPECT_EQ(store->get_int("too_big"), 7);
    // One fewer than before: writing too_big replaced its bad row instead of adding a second. The
    // other eight are skipped but not deleted, so they are reported again at this open.
    EXPECT_EQ(count_log(LogLevel::warning, "skipped a row"), 8);
}

// The store must keep the game running, in memory, where it cannot write. Run in a child so the
// test can give up root, for which no folder is read-only.
TEST_F(PrefsFileTest, AReadOnlyFolderRunsInMemoryWithALogLine) {
    const fs::path ro = dir() / "ro";
    fs::create_directory(ro);
    // Others get only the right to pass through this folder, which the child needs to reach ro
    // once it has given up root.
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The block runs in a child process, and its exit code and stderr decide the result. Giving up
    // root and clearing the log there leaves the test process as it was.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                // The calls above go in this order because a process that has given up its user id
                // may no longer change its groups. If one of them fails, exit code 2 fails the
                // test, as root could write into ro and the check would mean nothing.
                std::fprintf(stderr, "cannot drop root\n");
                std::_Exit(2);
            }
            Log::clear();
            auto store = PrefsStore::open(ro);
            store->set_int("coins", 30);
            store->save();
            store->set_string("namefor", "Ann");
            const bool ok = store->path().empty() && store->get_int("coins") == 30 &&
                            store->get_string("namefor") == "Ann" &&
                            count_log(LogLevel::error, "kept in memory only") == 1 && !fs::exists(store_file(ro));
            std::fprintf(stderr, "%s\n", ok ? "in memory" : "wrong");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "in memory");
}

TEST_F(PrefsFileTest, AFolderPathThroughAFileRunsInMemoryWithALogLine) {
    write_bytes(dir() / "file", "x");
    // No folder can be made below a regular file, not even by root, so this case needs no child
    // process.
    auto store = PrefsStore::open(dir() / "file" / "ridgeback");
    EXPECT_TRUE(store->path().empty());
    EXPECT_EQ(count_log(LogLevel::error, "kept in memory only"), 1);
    store->set_int("coins", 5);
    store->save();
    EXPECT_EQ(store->get_int("coins"), 5);
    EXPECT_EQ(read_bytes(dir() / "file"), "x");
}

TEST_F(PrefsFileTest, TheGameSpellingGoesToTheCurrentStore) {
    auto store = PrefsStore::open(dir());
    Prefs::set_current(store.get());
    EXPECT_EQ(&Prefs::current(), store.get());
    Prefs::SetInt("coins", 60);
    Prefs::SetString("namefor", "Ann");
    EXPECT_TRUE(Prefs::HasKey("coins"));
    EXPECT_EQ(Prefs::GetInt("coins", 0), 60);
    EXPECT_EQ(Prefs::GetInt("rank", 4), 4);
    EXPECT_EQ(Prefs::GetString("namefor"), "Ann");
    Prefs::Save();
    // The temporary snapshot lives to the end of the whole expression, so its file is still there
    // while RawDb reads from it.
    EXPECT_EQ(RawDb(StoreSnapshot(dir()).file()).stored_ival("coins"), "60");

    // Without a current store the calls still work, on a store of their own.
    Prefs::set_current(nullptr);
    // current() returns a reference and so needs some store to refer to: without a current one, it
    // is a fallback apart from the player's file.
    EXPECT_NE(&Prefs::current(), store.get());
    EXPECT_FALSE(Prefs::HasKey("namefor"));
    Prefs::SetInt("fallback", 1);
    EXPECT_EQ(Prefs::GetInt("fallback"), 1);
    EXPECT_FALSE(store->has_key("fallback"));

    // A current store that goes away takes itself out of the way.
    Prefs::set_current(store.get());
    // Prefs holds a bare pointer, so the destructor has to withdraw it, or the next call would use
    // a destroyed store. coins then reads as -1, because the fallback never received it.
    store.reset();
    EXPECT_EQ(Prefs::GetInt("coins", -1), -1);
    // The same fallback as before, with its value kept, and not a new store for each spell without
    // a current one.
    EXPECT_EQ(Prefs::GetInt("fallback"), 1);
}

}  // namespace
}  // namespace rb::test

namespace rb::test {
namespace {

// Files named FILE.foreign-<time>[-N]: stores found replaced under the running game.
std::vector<fs::path> foreign_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.sqlite3.foreign-")) out.push_back(e.path());
    return out;
}

// Another player's store (a shared save), as a file's bytes.
std::string another_store(const fs::path& scratch) {
    const fs::path other = scratch / "other";
    {
        auto s = PrefsStore::open(other);
        s->set_int("coins", 7);
        s->set_string("namefor", "Someone else");
    }
    // Read after the block has closed the store, so this one file holds every row and needs no log
    // beside it.
    return read_bytes(store_file(other));
}

TEST_F(PrefsFileTest, AStoreReplacedUnderTheRunningGameIsKeptAsideAndTheSessionGoesOnInAFreshOne) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const std::string& other)> replace;
        bool kept;  // a file is there to keep aside
    };
    const Case cases[] = {
        {"renamed over",
         [](const fs::path& file, const std::string& other) {
             // Written under another name first and then renamed, so the path leads to a different
             // file while the running store still has the old one open.
             write_bytes(file.string() + ".incoming", other);
             fs::rename(file.string() + ".incoming", file);
         },
         true},
        {"copied over in place", [](const fs::path& file, const std::string& other) { write_bytes(file, other); }, true},
        {"copied over keeping its times",
         [](const fs::path& file, const std::string& other) {
             // The hardest case to notice: it is the same file on disk, its size is kept and its
             // access and modification times are put back, so a check of these alone would see no
             // change.
             struct stat st {};
             ::stat(file.c_str(), &st);
             std::string padded = other;
             padded.resize(fs::file_size(file));  // same size too
             write_bytes(file, padded);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         },
         true},
        {"removed", [](const fs::path& file, const std::string&) { fs::remove(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        // The other player's store is made in a folder beside data, so building it leaves nothing
        // in the folder under test.
        const fs::path dir = scratch.path() / "data", file = store_file(dir);
        const std::string other = another_store(scratch.path());
        Log::clear();
        {
            auto store = PrefsStore::open(dir);
            store->set_int("coins", 100);
            store->set_int("Unlock_Level", 5);
            store->checkpoint();  // as at a scene change: the file itself holds these
            // Saved after the checkpoint, so the session has both older, checkpointed values and a
            // newer one when the file is replaced.
            store->set_int("coins", 120);
            store->save();

            c.replace(file, other);
            // Read between the replacement and the next save, so it is exactly what the store
            // finds, including any padding added by the case above.
            const std::string foreign_bytes = c.kept ? read_bytes(file) : std::string();
            store->set_int("coins", 130);
            store->save();
            store->checkpoint();
            // A second round on the fresh file: saves and checkpoints go on, and the replacement
            // is not reported again.
            store->set_int("coins", 140);
            store->save();
            store->checkpoint();

            EXPECT_EQ(count_log(LogLevel::warning, c.kept ? "was replaced while the game ran; kept that file as "
                                                          : "was removed while the game ran"),
                      1)
                << "said once";
            EXPECT_EQ(count_log(LogLevel::error, ""), 0);
            EXPECT_EQ(store->path(), file) << "saves go on into a file";
            const auto aside = foreign_files(dir);
            ASSERT_EQ(aside.size(), c.kept ? 1u : 0u);
            if (c.kept) {
                EXPECT_TRUE(read_bytes(aside[0]) == foreign_bytes) << "kept aside untouched";
            }
            // While the game still runs, the file at the path has the whole session.
            StoreSnapshot now(dir);
            // Opens the copied folder, because the game's own store is still open and locked.
            auto reader = PrefsStore::open(now.dir());
            EXPECT_EQ(reader->get_int("coins"), 140);
            EXPECT_EQ(reader->get_int("Unlock_Level"), 5) << "a key saved before the replacement too";
            EXPECT_FALSE(reader->has_key("namefor")) << "nothing of the other file";
        }
        Log::clear();
        auto next = PrefsStore::open(dir);
        // The streamed front() is evaluated only if the check fails, which is when there is a line
        // to show.
        EXPECT_TRUE(Log::lines().empty()) << Log::lines().front().text;
        EXPECT_EQ(next->get_int("coins"), 140);
        EXPECT_TRUE(corrupt_files(dir).empty());
        if (c.kept) {
            const auto aside = foreign_files(dir);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(integrity_of(aside[0]), "ok") << "the other file is whole";
            // 7 is the other player's value: none of this session's 130 or 140 was written into
            // that file.
            EXPECT_EQ(RawDb(aside[0]).stored_ival("coins"), "7");
        }
    }
}

// Two copies of the game started at the same moment on a folder with no store: exactly one
// plays on the file, the other from memory with the reason, and the file is a whole store.
TEST_F(PrefsFileTest, OfTwoCopiesCreatingTheStoreAtOnceExactlyOneWins) {
    constexpr int k_trials = 30;
    int one_winner = 0;
    for (int t = 0; t < k_trials; ++t) {
        const fs::path d = dir() / std::to_string(t);
        // Three pipes keep the children in step: closing go starts both, a byte on opened tells
        // that a store has been opened, and closing release lets both finish.
        int go[2], opened[2], release[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(opened), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t kids[2];
        for (pid_t& kid : kids) {
            kid = ::fork();
            ASSERT_GE(kid, 0);
            if (kid == 0) {
                ::close(go[1]);
                ::close(release[1]);
                char c;
                // The read returns 0 only once every copy of the write end is closed, which is why
                // each child closes its own copies before it waits.
                if (::read(go[0], &c, 1) != 0) std::_Exit(9);  // both start when the pipe closes
                auto store = PrefsStore::open(d);
                const bool on_file = !store->path().empty();
                const bool told = count_log(LogLevel::error, "by another copy of the game); player data is kept in "
                                                             "memory only for this run") == 1 &&
                                  store->notice() == "Another copy of the game is running: progress in this one is not saved.";
                // Both copies write their process id, so the row left in the file tells whose
                // store it was.
                store->set_int("winner", static_cast<int32_t>(::getpid()));
                store->save();
                // Hold the store until both have opened theirs, however slow the machine.
                if (::write(opened[1], "o", 1) != 1 || ::read(release[0], &c, 1) != 0) std::_Exit(8);
                store.reset();
                // The exit code carries the result: 0 on the file with an empty log, 3 on the file
                // but with something logged, 1 in memory with the reason given, 2 in memory
                // without it. 8 and 9 stand for a failed pipe step.
                std::_Exit(on_file ? (Log::lines().empty() ? 0 : 3) : told ? 1 : 2);
            }
        }
        ::close(go[0]);
        ::close(opened[1]);  // a child that ends early closes its end: no wait for ever
        ::close(go[1]);
        char both[2];
        // One read may bring one byte or both, so the loop adds them up. It also ends when read
        // returns 0, after both children have closed their ends.
        for (ssize_t got = 0, n; got < 2 && (n = ::read(opened[0], both, 2)) > 0;) got += n;
        ::close(release[1]);
        ::close(release[0]);
        ::close(opened[0]);
        int codes[2], wins = 0, told = 0;
        pid_t winner = 0;
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            ::waitpid(kids[k], &status, 0);
            // Adding 100 keeps death by a signal apart from the children's own codes, which go no
            // higher than 9: signal 11 shows as 111.
            codes[k] = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
            wins += codes[k] == 0;
            told += codes[k] == 1;
            if (codes[k] == 0) winner = kids[k];
        }
        SCOPED_TRACE("trial " + std::to_string(t) + ": exit codes " + std::to_string(codes[0]) + ", " +
                     std::to_string(codes[1]));
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(integrity_of(store_file(d)), "ok");
        // The row must hold the id of the child that reported success, so the other one's save did
        // not reach the file.
        EXPECT_EQ(RawDb(store_file(d)).stored_ival("winner"), std::to_string(winner));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(d)) left.push_back(e.path().filename().string());
        // The name of the main file alone also means that the winner's close removed its log and
        // index.
        EXPECT_EQ(left, std::vector<std::string>{"prefs.sqlite3"}) << "no half-made store left behind";
        one_winner += wins == 1 && told == 1;
    }
    std::printf("%d of %d simultaneous first starts: exactly one copy on the file\n", one_winner, k_trials);
}

// A shared save may carry code of its own: triggers that would undo saves or grow the file
// at every write, a view. They are removed when the store opens, each named (escaped) in a
// warning; the player's rows and the saves stay.
TEST_F(PrefsFileTest, TriggersAndViewsInTheFileAreRemovedAndRunNever) {
    {
        auto s = PrefsStore::open(dir());
        s->set_int("coins", 500);
    }
    {
        RawDb raw(store_file(dir()));
        // undo would empty the table after an insert, and grow would add a text of 200000
        // characters at each update, as hex doubles the 100000 bytes. The name of grow contains a
        // raw escape byte, to see what the log makes of it.
        raw.exec("CREATE TRIGGER undo AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;"
                 "CREATE TRIGGER \"grow\x1b[2J\" AFTER UPDATE ON prefs BEGIN "
                 "  INSERT INTO prefs VALUES(hex(randomblob(8)), 2, NULL, hex(zeroblob(100000))); END;"
                 "CREATE VIEW everything AS SELECT * FROM prefs;");
    }
    const uintmax_t size_before = fs::file_size(store_file(dir()));
    Log::clear();
    {
        auto s = PrefsStore::open(dir());
        EXPECT_EQ(s->get_int("coins"), 500);
        for (int k = 0; k < 50; ++k) {
            s->set_int("coins", 500 + k);
            // From k = 1 on, each save changes an existing key and adds a new one, so a trigger on
            // either kind of write would have its chance to run.
            s->set_int("new" + std::to_string(k), k);
            s->save();
        }
    }
    EXPECT_EQ(count_log(LogLevel::warning, "prefs: removed the trigger \"undo\" from "), 1);
    EXPECT_EQ(count_log(LogLevel::warning, "prefs: removed the trigger \"grow\\x1b[2J\" from "), 1)
        << "a name from the file reaches the log escaped";
    EXPECT_EQ(count_log(LogLevel::warning, "prefs: removed the view \"everything\" from "), 1);
    for (const LogLine& l : Log::lines()) EXPECT_EQ(l.text.find('\x1b'), std::string::npos) << l.text;
    RawDb raw(store_file(dir()));
    EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')"), "0");
    // The last round stored 500 + 49 = 549.
    EXPECT_EQ(raw.stored_ival("coins"), "549") << "no trigger undid the saves";
    // coins and the fifty keys new0 to new49; a row added by grow would raise the count.
    EXPECT_EQ(raw.text("SELECT count(*) FROM prefs"), "51");
    // 64 KiB leaves room for fifty small rows, while a single run of grow would add about 200000
    // bytes and exceed it.
    EXPECT_LT(fs::file_size(store_file(dir())), size_before + 64 * 1024) << "nor grew the file";
}

}  // namespace
}  // namespace rb::test
