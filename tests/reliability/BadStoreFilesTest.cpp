// The program started on a bad store file, kind by kind: `ridgeback --headless --data-dir DIR
// --frames N` starts every time and says in its log what it did. A file that is not a readable
// store is moved aside byte for byte and a fresh store takes its place (the main menu's first
// writes reach it); a file it may not open is left where it is and the run keeps its data in
// memory; rows of the wrong shape are skipped with a warning and the rest kept.
#include <sys/stat.h>

#include <functional>
#include <random>

#include "Harness.h"
#include "engine/prefs/Prefs.h"

namespace rb::test {
namespace {

enum class Outcome {
    moved_aside,   // kept as prefs.sqlite3.corrupt-<time>, a fresh store in its place
    rows_skipped,  // the store stays, its good rows load, each bad row is named in a warning
    memory_only,   // left untouched; the run keeps the player's data in memory
    intact,        // nothing wrong after all: the store loads as it is
};

struct Kind {
    const char* name;
    std::function<void(const fs::path& file)> make;
    Outcome outcome;
    bool needs_other_user = false;  // a permission case: run as another user when we are root
};

// A store with the game's keys and enough text to span several pages.
void make_valid(const fs::path& dir) {
    Log::clear();
    auto store = PrefsStore::open(dir);
    ASSERT_FALSE(store->path().empty());
    store->set_int("coins", 500);
    store->set_int("Unlock_Level", 4);
    store->set_int("weapon_numbers", 2);
    store->set_string("namefor", std::string(6000, 'n'));
    for (int k = 0; k < 200; ++k) store->set_int("filler_" + std::to_string(k), k);
    store->save();
}

std::function<void(const fs::path&)> truncated(size_t size) {
    return [size](const fs::path& f) { fs::resize_file(f, std::min<uintmax_t>(size, fs::file_size(f))); };
}

std::function<void(const fs::path&)> from_end(size_t cut) {
    return [cut](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - cut); };
}

std::string noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::function<void(const fs::path&)> other_db(const char* sql) {
    return [sql](const fs::path& f) {
        fs::remove(f);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
}

std::function<void(const fs::path&)> rows(const char* sql) {
    return [sql](const fs::path& f) {
        RawDb db(f);
        db.exec(sql);
    };
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"empty file", truncated(0), Outcome::moved_aside},
        {"cut inside the header", truncated(10), Outcome::moved_aside},
        {"header only", truncated(100), Outcome::moved_aside},
        {"first page only", truncated(4096), Outcome::moved_aside},
        {"cut mid-page", truncated(2 * 4096 + 1000), Outcome::moved_aside},
        {"last page missing", from_end(4096), Outcome::moved_aside},
        {"half the file", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, Outcome::moved_aside},
        {"random bytes", [](const fs::path& f) { write_bytes(f, noise(16384, 1)); }, Outcome::moved_aside},
        {"header then random bytes",
         [](const fs::path& f) {
             std::string b = read_bytes(f).substr(0, 100) + noise(8192, 2);
             write_bytes(f, b);
         },
         Outcome::moved_aside},
        {"pages overwritten with noise",
         [](const fs::path& f) {
             std::string b = read_bytes(f);
             const std::string n = noise(b.size() - 4096, 3);
             b.replace(4096, n.size(), n);
             write_bytes(f, b);
         },
         Outcome::moved_aside},
        {"zeros after the header",
         [](const fs::path& f) {
             std::string b = read_bytes(f);
             std::fill(b.begin() + 100, b.end(), '\0');
             write_bytes(f, b);
         },
         Outcome::moved_aside},
        {"plain text", [](const fs::path& f) { write_bytes(f, "coins=100\nrank=3\n"); }, Outcome::moved_aside},
        {"a gigabyte of zeros (sparse)",
         [](const fs::path& f) {
             write_bytes(f, "");
             fs::resize_file(f, uintmax_t{1} << 30);
         },
         Outcome::moved_aside},
        {"database of another program",
         other_db("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ann', 3);"),
         Outcome::moved_aside},
        {"prefs table with other columns", other_db("CREATE TABLE prefs(name TEXT PRIMARY KEY, value);"),
         Outcome::moved_aside},
        {"prefs table without a key", other_db("CREATE TABLE prefs(key TEXT, kind INTEGER, ival INTEGER, sval TEXT);"),
         Outcome::moved_aside},
        {"prefs is a view", other_db("CREATE VIEW prefs(key, kind, ival, sval) AS SELECT 'coins', 1, 5, NULL;"),
         Outcome::moved_aside},
        {"a folder in its place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
             write_bytes(f / "inside", "x");
         },
         Outcome::moved_aside},
        {"a named pipe in its place",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         Outcome::moved_aside},
        {"wrong value types",
         rows("INSERT INTO prefs VALUES('rank', 1, 'ten', NULL);"
              "INSERT INTO prefs VALUES('Selected_Level', 1, 2.5, NULL);"
              "INSERT INTO prefs VALUES('gun3', 1, 99999999999, NULL);"
              "INSERT INTO prefs VALUES('gun4', 1, NULL, NULL);"
              "INSERT INTO prefs VALUES('privacy', 2, 0, NULL);"
              "INSERT INTO prefs VALUES('muted', 2, 0, x'00ff');"
              "INSERT INTO prefs VALUES('Rated', 7, 1, NULL);"
              "INSERT INTO prefs VALUES(x'6b6579', 1, 1, NULL);"),
         Outcome::rows_skipped},
        {"a log of random bytes beside the store",
         [](const fs::path& f) { write_bytes(fs::path(f.string() + "-wal"), noise(40000, 4)); }, Outcome::intact},
        {"no permission to read it",
         [](const fs::path& f) {
             // Owned by someone else (when we are root) or by us with no permission at all.
             if (need_other_user()) {
                 ASSERT_EQ(::chown(f.c_str(), 0, 0), 0);
             }
             ASSERT_EQ(::chmod(f.c_str(), need_other_user() ? 0600 : 0000), 0);
         },
         Outcome::memory_only, true},
    };
    return k;
}

class BadStoreFiles : public QuietLog {};

TEST_F(BadStoreFiles, TheProgramStartsOnEveryKind) {
    ASSERT_GE(kinds().size(), 20u);
    int started = 0, moved = 0, skipped = 0, in_memory = 0, intact = 0;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        TempDir tmp;
        const fs::path dir = tmp.path() / "data", file = store_file(dir);
        make_valid(dir);
        // The bytes to find again (read before a permission case takes them away); a huge
        // file is known by its size.
        std::string before = kind.needs_other_user ? read_bytes(file) : std::string();
        kind.make(file);
        const bool was_dir = fs::is_directory(file), was_fifo = fs::is_fifo(file);
        const bool huge = !was_dir && !was_fifo && fs::file_size(file) > (16u << 20);
        const uintmax_t size_before = was_dir || was_fifo ? 0 : fs::file_size(file);
        if (!kind.needs_other_user && !was_dir && !was_fifo && !huge) before = read_bytes(file);
        if (kind.needs_other_user) {
            hand_over(tmp.path(), dir);
            if (need_other_user()) {
                ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);  // the file stays root's
            }
        }

        const RunResult r = run_program({ridgeback_program(), "--headless", "--data-dir", dir.string(), "--frames", "30"},
                          kind.needs_other_user);
        if (kind.needs_other_user) {
            if (need_other_user() && ::chown(file.c_str(), ::geteuid(), ::getegid()) != 0) ADD_FAILURE() << "chown back";
            ::chmod(file.c_str(), 0600);
        }
        if (!r.exited_ok()) {
            ADD_FAILURE() << "the program did not start and quit cleanly: " << r.describe();
            continue;
        }
        ++started;
        EXPECT_FALSE(has_line(r.err, "error: ", "ContentError")) << r.err;
        const auto aside = corrupt_files(dir);
        switch (kind.outcome) {
            case Outcome::moved_aside: {
                ++moved;
                EXPECT_TRUE(has_line(r.err, "warning: prefs: " + file.string() + " is not a readable store (",
                                     "); moved it to " + file.string() + ".corrupt-"))
                    << r.err;
                EXPECT_FALSE(has_line(r.err, "error: prefs")) << r.err;
                ASSERT_EQ(aside.size(), 1u) << "the bad file is kept aside";
                EXPECT_TRUE(has_line(r.err, "warning: prefs: ", "moved it to " + aside[0].string() + " and started a fresh one"));
                if (was_dir) EXPECT_TRUE(fs::exists(aside[0] / "inside"));
                else if (was_fifo) EXPECT_TRUE(fs::is_fifo(aside[0]));
                else if (huge) EXPECT_EQ(fs::file_size(aside[0]), size_before);
                else EXPECT_TRUE(read_bytes(aside[0]) == before) << "kept byte for byte";
                // The fresh store is the one the run used: the main menu's first writes are in it.
                RawDb raw(file);
                EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
                EXPECT_EQ(raw.stored_ival("gun1"), "1");
                EXPECT_EQ(raw.stored_ival("coins"), std::nullopt) << "a fresh store, not the old contents";
                break;
            }
            case Outcome::rows_skipped: {
                ++skipped;
                for (const char* key : {"\"rank\"", "\"Selected_Level\"", "\"gun3\"", "\"gun4\"", "\"privacy\"",
                                        "\"muted\"", "\"Rated\""})
                    EXPECT_TRUE(has_line(r.err, "warning: prefs: skipped a row of " + file.string() + ": " + key)) << key;
                EXPECT_TRUE(has_line(r.err, "warning: prefs: skipped a row of " + file.string() + ": a key that is not text"));
                EXPECT_TRUE(aside.empty());
                RawDb raw(file);
                EXPECT_EQ(raw.stored_ival("coins"), "500") << "the good rows stay";
                EXPECT_EQ(raw.stored_ival("gun1"), "1") << "and the run saved into the same store";
                break;
            }
            case Outcome::memory_only: {
                ++in_memory;
                EXPECT_TRUE(has_line(r.err, "error: prefs: cannot use " + file.string() + " (",
                                     "); player data is kept in memory only for this run"))
                    << r.err;
                EXPECT_TRUE(aside.empty()) << "a file we may not read is not ours to move";
                EXPECT_TRUE(read_bytes(file) == before) << "left untouched";
                break;
            }
            case Outcome::intact: {
                ++intact;
                EXPECT_FALSE(has_line(r.err, "warning: prefs")) << r.err;
                EXPECT_FALSE(has_line(r.err, "error: prefs")) << r.err;
                EXPECT_TRUE(aside.empty());
                RawDb raw(file);
                EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
                EXPECT_EQ(raw.stored_ival("coins"), "500");
                break;
            }
        }
    }
    std::printf("%zu kinds of bad store file: the program started on %d; %d moved aside, %d with rows skipped, "
                "%d kept in memory, %d intact\n",
                kinds().size(), started, moved, skipped, in_memory, intact);
}

}  // namespace
}  // namespace rb::test
