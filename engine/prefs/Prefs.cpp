#include "engine/prefs/Prefs.h"

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Printable.h"

// Durability settings, chosen by measurement: bench/prefs/prefs_bench.cpp, BM_ModeSurvey (one
// changed key per commit, 3000 commits) and BM_SaveOneKey (this store, 20000 saves), on the
// development machine's ext4 disk, ranges over three runs, in microseconds:
//
//   journal    synchronous   p50        p99          max
//   DELETE     OFF           100-155    190-250      440-470
//   TRUNCATE   OFF           81-92      110-145      190-215
//   WAL        OFF           18-20      37-43        85-125
//   DELETE     NORMAL        700-910    950-1170     1200-6400
//   TRUNCATE   NORMAL        680-790    900-960      1600-12400
//   WAL        NORMAL        19-22      41-45        11000-15000 (checkpoint, once per ~1000)
//   DELETE     FULL          770-970    1100-1250    1900-4100
//   TRUNCATE   FULL          730-940    1050-1130    1600-3700
//   WAL        FULL          130-160    270-390      510-1080
//   this store (WAL/NORMAL)  20-28      40-62        10000-17000; p99.9 7600-14000
//   ... keeping its file     15         28-30        40000 (the checkpoint); p99.9 180-190
//       to itself (below)
//
// Keeping the file to itself (an exclusive lock held from the first read) takes six lock
// calls out of every commit, and the log's index out of a shared memory file.
//
// A returned save must survive SIGKILL, not power loss. A killed process loses nothing that
// write() has handed to the kernel, so no mode needs an fsync per commit for that. The rollback
// journals reach the 1 ms p99 as soon as they sync at all. WAL/FULL fits here only because this
// disk flushes in ~0.15 ms: it makes every save wait for a device flush, whatever that costs on
// the player's disk. WAL/NORMAL costs no flush per save, and unlike OFF it flushes the log before
// each checkpoint, so even a power cut leaves a consistent file (losing only the newest saves)
// rather than one we would have to move aside. Its price is the checkpoint's flush, 10-17 ms once
// per ~1000 saves. The kill test in tests/prefs holds the SIGKILL guarantee to account.
//
// That flush is kept off the frame thread: between scene changes the log is written back by a
// second connection on a thread of the store's own (PrefsStore::Writeback), while save() goes
// on committing into the log beside it (a log's write-back never blocks its writer). Two
// connections cannot share a file held in exclusive locking mode, so the file is shared the
// normal way, its log's index in a -shm file beside it; other copies of the game are kept out
// by the game's own lock (lock_store). Measured by bench/prefs BM_SaveOneKey over 100,000 saves.

namespace rb {
namespace fs = std::filesystem;

namespace {

constexpr const char* store_file_name = "prefs.sqlite3";
constexpr const char* fresh_suffix = ".new-";  // then the creating process's id
constexpr int busy_timeout_ms = 100;
constexpr int k_auto_checkpoint_pages = 1000;  // ~4 MB of log, ~500 saves: then the thread writes it back
constexpr const char* companion_suffixes[] = {"-wal", "-shm", "-journal"};

// The new file is made without a flush per step (a dozen of them took 10-45 ms of a first start
// on a busy disk). It is flushed once, with the folder that names it, by the write-back thread
// as it starts (Writeback::run). A kill loses nothing the kernel has, flushed or not; a power
// cut before that flush may leave a store that is not whole, which the next start moves aside
// for a fresh one, losing only the newest saves, as synchronous=NORMAL does anyway.
constexpr const char* create_sql =
    "PRAGMA synchronous=OFF;"
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, sval TEXT);"
    "PRAGMA user_version=1;";

enum class Fault { none, bad_file, unusable };

struct Outcome {
    Fault fault = Fault::none;
    std::string why;
    bool locked = false;  // another connection holds the file (see PrefsStore::open)
};

Outcome bad(std::string why) { return {Fault::bad_file, std::move(why)}; }
Outcome unusable(std::string why) { return {Fault::unusable, std::move(why)}; }

// Errors that describe the file's contents, as opposed to the folder, permissions or locks.
// Only the former justify moving the player's file out of the way.
bool is_content_error(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_EMPTY:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:  // our statements are fixed, so this is the file's schema
            return true;
        default:
            return false;
    }
}

std::string sqlite_why(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

Outcome sqlite_fault(sqlite3* db, int rc) {
    const bool locked = (rc & 0xff) == SQLITE_BUSY;
    std::string why = sqlite_why(db, rc);
    if (locked) why += " by another copy of the game";  // see PrefsStore::open
    return {is_content_error(rc) ? Fault::bad_file : Fault::unusable, why, locked};
}

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    int prepare_rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string errno_why(int err) { return std::strerror(err); }

// SQLite's integrity report lists one fault a line; the log takes one line per message. The
// report quotes the file's own names, so it is shown escaped.
std::string one_line(std::string_view report) {
    std::string joined;
    for (char c : report) {
        if (c == '\n') joined += "; ";
        else if (c != '\r') joined += c;
    }
    return printable(joined, 300);
}

// A key or name read from the file, as the log shows it.
std::string in_quotes(std::string_view key) { return "\"" + printable(key, 64) + "\""; }

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

bool exists_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Creates every missing folder of DIR with mode 0700: the store is the player's own.
bool make_dirs(const fs::path& dir, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::path so_far;
    for (const auto& part : dir) {
        so_far /= part;
        if (fs::is_directory(so_far, ec)) continue;
        if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot create " + so_far.string() + ": " + errno_why(errno);
            return false;
        }
        if (!fs::is_directory(so_far, ec)) {
            why = so_far.string() + " is not a folder";
            return false;
        }
    }
    return true;
}

void remove_with_companions(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    for (const char* s : companion_suffixes) fs::remove(with_suffix(p, s), ec);
}

// Holds the folder's lock (flock on the folder itself) while it lives: two copies of the game
// creating the store at once take turns. Where the folder cannot be opened, nothing is held.
class FolderLock {
public:
    explicit FolderLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// Half-made stores of copies that were killed while creating one (their process is gone).
void remove_abandoned_fresh_files(const fs::path& file) {
    const std::string prefix = file.filename().string() + fresh_suffix;
    std::error_code ec;
    for (auto it = fs::directory_iterator(file.parent_path(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const long pid = std::atol(name.c_str() + prefix.size());
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove(it->path(), ec);
    }
}

// Puts FROM at TO unless something is there already: false with EEXIST then.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: under the folder's lock, checked first.
    if (exists_no_follow(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Builds a new store under a name of this process's own and moves it into place only if no
// store has appeared there meanwhile, so a run killed while creating never leaves a half-made
// file where the store is expected, and of two copies starting at once exactly one store is
// put in place (the other copy then opens that one). True when a store is at FILE.
bool create_fresh(const fs::path& file, std::string& why) {
    const fs::path tmp = with_suffix(file, fresh_suffix + std::to_string(::getpid()));
    remove_with_companions(tmp);

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + tmp.string() + ": " + errno_why(errno);
        return false;
    }
    ::fchmod(fd, 0600);  // exactly 0600, whatever the umask
    ::close(fd);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, create_sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = "cannot create a store: " + sqlite_why(db, rc);
    // Closing the last connection checkpoints the log into the file and deletes it.
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        why = "cannot close the new store";
    }
    if (rc == SQLITE_OK) {
        FolderLock lock(file.parent_path());
        remove_abandoned_fresh_files(file);
        if (!exists_no_follow(file)) {
            // A log or shared-memory file without its store belongs to nothing we can read;
            // left there, SQLite would replay it into the new store. Under the lock, and only
            // while no store is there, so it is never the log of another copy's new store.
            std::error_code ec;
            for (const char* s : companion_suffixes) fs::remove(with_suffix(file, s), ec);
            if (!rename_no_replace(tmp, file) && errno != EEXIST) {
                rc = SQLITE_ERROR;
                why = "cannot rename " + tmp.string() + ": " + errno_why(errno);
            }
        }
    }
    remove_with_companions(tmp);  // gone when it was moved into place, or not needed
    return rc == SQLITE_OK;
}

// Renames FILE (and its log, if any) to FILE.<what>-<unix time>[-N], keeping the bytes for a
// developer or the player to look at.
bool move_aside(const fs::path& file, fs::path& aside, std::string& why, const char* what = "corrupt") {
    const std::string base = file.string() + "." + what + "-" + std::to_string(std::time(nullptr));
    aside = base;
    for (int n = 1; exists_no_follow(aside); ++n) aside = base + "-" + std::to_string(n);
    if (std::rename(file.c_str(), aside.c_str()) != 0) {
        why = "cannot rename it to " + aside.string() + ": " + errno_why(errno);
        return false;
    }
    std::error_code ec;
    for (const char* s : {"-wal", "-journal"}) {
        const fs::path companion = with_suffix(file, s);
        if (exists_no_follow(companion) && std::rename(companion.c_str(), with_suffix(aside, s).c_str()) != 0) {
            fs::remove(companion, ec);
        }
    }
    fs::remove(with_suffix(file, "-shm"), ec);
    return true;
}

// Reads a store that opened: check, shape, rows. Rows of an unexpected kind or type are skipped
// (and named in NOTES) rather than failing the whole file. A template only so that the store's
// private types can be passed in.
template <typename Map, typename Value, typename Kind>
Outcome load(sqlite3* db, Map& out, std::vector<std::string>& notes) {
    {
        Stmt check(db, "PRAGMA quick_check");
        if (check.prepare_rc() != SQLITE_OK) return sqlite_fault(db, check.prepare_rc());
        const int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return sqlite_fault(db, rc);
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!first || std::string_view(first) != "ok") {
            return bad("integrity check failed: " + one_line(first ? first : "no result"));
        }
    }
    {
        Stmt table(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
        if (table.prepare_rc() != SQLITE_OK) return sqlite_fault(db, table.prepare_rc());
        const int rc = sqlite3_step(table.get());
        if (rc == SQLITE_DONE) return bad("it has no prefs table");
        if (rc != SQLITE_ROW) return sqlite_fault(db, rc);
    }
    {
        Stmt columns(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
        if (columns.prepare_rc() != SQLITE_OK) return sqlite_fault(db, columns.prepare_rc());
        std::string found;
        int rc;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
            if (!found.empty()) found += ',';
            found += name ? name : "";
            if (sqlite3_column_int(columns.get(), 1) != 0) found += "(pk)";
        }
        if (rc != SQLITE_DONE) return sqlite_fault(db, rc);
        if (found != "key(pk),kind,ival,sval") return bad("its prefs table has the columns " + found);
    }

    Stmt rows(db, "SELECT key, kind, ival, sval FROM prefs");
    if (rows.prepare_rc() != SQLITE_OK) return sqlite_fault(db, rows.prepare_rc());
    sqlite3_stmt* s = rows.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
            notes.push_back("a key that is not text");
            continue;
        }
        const std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                   static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        const int64_t kind = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int64(s, 1) : 0;
        Value v;
        if (kind == static_cast<int64_t>(Kind::integer)) {
            const int64_t i = sqlite3_column_int64(s, 2);
            if (sqlite3_column_type(s, 2) != SQLITE_INTEGER || i < std::numeric_limits<int32_t>::min() ||
                i > std::numeric_limits<int32_t>::max()) {
                notes.push_back(in_quotes(key) + ": not a 32-bit integer");
                continue;
            }
            v.kind = Kind::integer;
            v.ival = static_cast<int32_t>(i);
        } else if (kind == static_cast<int64_t>(Kind::text)) {
            if (sqlite3_column_type(s, 3) != SQLITE_TEXT) {
                notes.push_back(in_quotes(key) + ": text value missing");
                continue;
            }
            v.kind = Kind::text;
            v.sval.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                          static_cast<size_t>(sqlite3_column_bytes(s, 3)));
        } else {
            notes.push_back(in_quotes(key) + ": unknown kind of value");
            continue;
        }
        out.emplace(std::string(key), std::move(v));
    }
    if (rc != SQLITE_DONE) return sqlite_fault(db, rc);
    return {};
}

// Opens FILE the way the game does and loads it into OUT.
template <typename Map, typename Value, typename Kind>
Outcome open_and_load(const fs::path& file, sqlite3*& db, Map& out, std::vector<std::string>& notes) {
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) return sqlite_fault(db, rc);
    // The file may come from elsewhere (a shared save): nothing in its schema may run as the
    // game's code, and nothing may write the file's structure behind SQLite's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);  // after: it reads the file
    return load<Map, Value, Kind>(db, out, notes);
}

// A store that cannot be opened where it lies (in a read-only folder SQLite cannot make its
// log next to it) can still be read: a copy of it and its log, in a scratch folder of its
// own, opens like any other and replays the log. True when OUT holds what the store holds.
template <typename Map, typename Value, typename Kind>
bool read_copy(const fs::path& file, Map& out) {
    std::string tmpl = (fs::temp_directory_path() / "ridgeback-store-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return false;
    const fs::path dir = tmpl;
    std::error_code ec;
    const auto copy = [&](const fs::path& from, const fs::path& to) {
        if (!fs::copy_file(from, to, ec)) return false;
        // The copy keeps the original's permissions, which may not let it be written.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
        return !ec;
    };
    bool ok = copy(file, dir / store_file_name);
    const fs::path log = with_suffix(file, "-wal");
    if (ok && exists_no_follow(log)) ok = copy(log, with_suffix(dir / store_file_name, "-wal"));
    if (ok) {
        sqlite3* db = nullptr;
        std::vector<std::string> notes;
        ok = open_and_load<Map, Value, Kind>(dir / store_file_name, db, out, notes).fault == Fault::none;
        sqlite3_close(db);
    }
    if (!ok) out.clear();
    fs::remove_all(dir, ec);
    return ok;
}

// The store's only schema is its table and that table's key index. Triggers could undo saves
// or grow the file at every write, views hide nothing we read: both go, each named in a
// warning. False (with WHY) when one cannot be removed.
bool remove_foreign_code(sqlite3* db, const fs::path& file, std::string& why) {
    std::vector<std::pair<std::string, std::string>> found;
    {
        Stmt list(db, "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view')");
        if (list.prepare_rc() != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            return false;
        }
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1));
            found.emplace_back(type ? type : "", name ? name : "");
        }
    }
    for (const auto& [type, name] : found) {
        char* sql = sqlite3_mprintf("DROP %s IF EXISTS \"%w\"", type == "view" ? "VIEW" : "TRIGGER", name.c_str());
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
        if (rc != SQLITE_OK) {
            why = "cannot remove its " + type + " " + in_quotes(name) + ": " + sqlite3_errmsg(db);
            return false;
        }
        log_warn("prefs: removed the " + type + " " + in_quotes(name) + " from " + file.string() +
                 ": the store keeps no code of its own");
    }
    return true;
}

// The game's own lock on its store (flock on the file), held for as long as it plays on it,
// beside SQLite's locks, which do not keep a second connection out in every order of events
// (two copies reading a cleanly closed store at the same moment both get in). A second copy
// of the game finds it taken and plays from memory. False when another copy holds it; FD is
// -1 when the file cannot be opened at all (SQLite then says what is wrong with it).
bool lock_store(const fs::path& file, int& fd) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;
    for (int tries = 0; tries < 10; ++tries) {  // a copy that is just quitting lets go soon
        int rc;
        do rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc == 0 || errno != EWOULDBLOCK) return true;
        ::usleep(busy_timeout_ms * 100);
    }
    ::close(fd);
    fd = -1;
    return false;
}

Outcome locked_by_another_copy() { return {Fault::unusable, "database is locked by another copy of the game", true}; }

bool stat_file(const fs::path& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// A digest of the file's bytes (64-bit FNV-1a): the store is a few pages, read only when its
// identity has changed and at our own write-backs.
uint64_t digest_of(const fs::path& path) {
    uint64_t h = 1469598103934665603ull;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    char buf[65536];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < got; ++i) h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
    }
    ::close(fd);
    return h;
}

PrefsStore* current_store = nullptr;  // see Prefs::set_current

}  // namespace

std::unique_ptr<PrefsStore> PrefsStore::in_memory() { return std::unique_ptr<PrefsStore>(new PrefsStore()); }

std::unique_ptr<PrefsStore> PrefsStore::open(const fs::path& dir) {
    auto store = std::unique_ptr<PrefsStore>(new PrefsStore());
    const fs::path file = dir / store_file_name;
    const auto memory_only = [&](const std::string& why, bool locked = false) {
        log_error("prefs: cannot use " + file.string() + " (" + why +
                  "); player data is kept in memory only for this run");
        store->values_.clear();
        store->notice_ = locked ? "Another copy of the game is running: progress in this one is not saved."
                                : "Your progress is not being saved: the save file cannot be used (see the log).";
    };

    std::string why;
    if (!make_dirs(dir, why)) {
        memory_only(why);
        return store;
    }

    bool moved_once = false;
    for (;;) {
        std::error_code ec;
        const fs::file_status st = fs::status(file, ec);
        Outcome result;
        if (ec && ec != std::errc::no_such_file_or_directory) {
            result = unusable(ec.message());
        } else if (!fs::exists(st)) {
            if (!create_fresh(file, why)) {
                memory_only(why);
                return store;
            }
            continue;
        } else if (!fs::is_regular_file(st)) {
            result = bad("it is not a regular file");
        } else {
            sqlite3* db = nullptr;
            std::vector<std::string> notes;
            int lock_fd = -1;
            result = lock_store(file, lock_fd) ? open_and_load<Map, Value, Kind>(file, db, store->values_, notes)
                                               : locked_by_another_copy();
            if (lock_fd >= 0) store->lock_fd_ = lock_fd;  // closed with the connection
            if (result.fault == Fault::none) {
                for (const auto& note : notes) log_warn("prefs: skipped a row of " + file.string() + ": " + note);
                std::string code_why;
                if (!remove_foreign_code(db, file, code_why)) {
                    // Not a store we may write through: play what it holds, write nothing.
                    sqlite3_close(db);
                    store->close_db();
                    log_error("prefs: cannot use " + file.string() + " (" + code_why +
                              "); its saved data is kept in memory only for this run");
                    store->notice_ = "Your progress is not being saved: the save file cannot be used (see the log).";
                    return store;
                }
                if (store->attach(db, file)) return store;
                // Its contents are loaded and stay usable; only writing is off.
                log_error("prefs: cannot write " + file.string() +
                          "; changes are kept in memory only for this run");
                store->notice_ = "Your progress is not being saved: the save file cannot be written (see the log).";
                return store;
            }
            sqlite3_close(db);
            store->close_db();
            store->values_.clear();
        }

        if (result.fault == Fault::unusable && !result.locked && fs::is_regular_file(st) &&
            read_copy<Map, Value, Kind>(file, store->values_)) {
            // What the player has saved is there to play with; nothing goes back into the file.
            log_error("prefs: cannot use " + file.string() + " (" + result.why +
                      "); its saved data is read from a copy and changes are kept in memory only for this run");
            store->notice_ = "Your progress is not being saved: the save folder cannot be written (see the log).";
            return store;
        }
        if (result.fault == Fault::unusable || moved_once) {
            memory_only(result.why, result.locked);
            return store;
        }
        fs::path aside;
        std::string move_why;
        if (!move_aside(file, aside, move_why)) {
            memory_only(result.why + "; " + move_why);
            return store;
        }
        log_warn("prefs: " + file.string() + " is not a readable store (" + result.why + "); moved it to " +
                 aside.string() + " and started a fresh one");
        moved_once = true;
    }
}

namespace {
// The second connection, which only ever writes the log back into the file.
sqlite3* open_writeback_connection(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    sqlite3_wal_autocheckpoint(db, 0);
    // The write-back's flushes are the ones synchronous=NORMAL keeps (see the table above).
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

// Writes the log back into the file when asked (on_commit, past k_auto_checkpoint_pages), on a
// thread of its own. It checks and notes the file's identity under `identity`, which the frame
// thread only ever tries (still_ours), so a save never waits for a write-back.
class PrefsStore::Writeback {
public:
    Writeback(PrefsStore& store, sqlite3* db) : store_(store), db_(db), thread_([this] { run(); }) {}
    ~Writeback() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_close(db_);
    }
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;

    void request() {
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

    std::mutex identity;             // held while the file's identity is checked, written or noted
    std::atomic<bool> replaced{false};  // the thread found the file replaced and left it alone

private:
    void run() {
        flush_file();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || requested_; });
            if (stop_) return;
            requested_ = false;
            lock.unlock();
            {
                std::lock_guard held(identity);
                if (store_.still_ours_unlocked()) {
                    // Saves go on meanwhile. The log starts again from its beginning at the first
                    // save that finds all of it in the file, so catch up with the newest ones too.
                    int log = 0, written = 0;
                    for (int pass = 0; pass < 3; ++pass) {
                        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &written) !=
                                SQLITE_OK ||
                            written >= log) {
                            break;
                        }
                    }
                    store_.note_own_write();
                } else {
                    replaced = true;
                }
            }
            lock.lock();
        }
    }

    // The file and the folder entry that names it on the disk: a store just made was written
    // without flushes (create_sql). Costs next to nothing for a file already there.
    void flush_file() {
        for (const fs::path& p : {store_.path_, store_.path_.parent_path()}) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ::fsync(fd);
            ::close(fd);
        }
    }

    PrefsStore& store_;
    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false, stop_ = false;
    std::thread thread_;  // last: it starts once the rest is in place
};

PrefsStore::PrefsStore() = default;

bool PrefsStore::attach(sqlite3* db, const fs::path& file) {
    db_ = db;
    const auto fail = [&] {
        close_db();
        return false;
    };
    {
        Stmt mode(db_, "PRAGMA journal_mode=WAL");
        if (mode.prepare_rc() != SQLITE_OK || sqlite3_step(mode.get()) != SQLITE_ROW) return fail();
        const auto* got = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
        if (!got || std::string_view(got) != "wal") return fail();
    }
    if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    // The log's write-back into the file costs a device flush (10-17 ms). Do it behind the
    // loading screen (checkpoint() at each scene change) rather than mid-level; the automatic
    // one (on_commit) stays only as a bound on the log's size for very long sessions.
    sqlite3_wal_hook(db_, &PrefsStore::on_commit, this);

    const auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    if (!prepare("BEGIN IMMEDIATE", &begin_) || !prepare("COMMIT", &commit_) || !prepare("ROLLBACK", &rollback_) ||
        !prepare("INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4)", &upsert_) ||
        !prepare("DELETE FROM prefs", &delete_all_)) {
        return fail();
    }
    path_ = file;
    note_own_write();
    if (sqlite3* second = open_writeback_connection(file)) writeback_ = std::make_unique<Writeback>(*this, second);
    return true;
}

int PrefsStore::on_commit(void* self, sqlite3* db, const char* name, int log_pages) {
    auto* store = static_cast<PrefsStore*>(self);
    if (log_pages < k_auto_checkpoint_pages) return SQLITE_OK;
    if (store->writeback_) {
        store->writeback_->request();
        return SQLITE_OK;
    }
    // Never write the log back into a file that is no longer ours; the next checkpoint() or
    // save() moves the session to a fresh store.
    if (store->still_ours()) {
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        store->note_own_write();
    }
    return SQLITE_OK;
}

namespace {
template <typename FileId>
FileId id_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
            int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}
}  // namespace

void PrefsStore::note_own_write() {
    struct stat st {};
    if (!stat_file(path_, st)) return;
    known_ = id_of<FileId>(st);
    digest_ = digest_of(path_);
}

bool PrefsStore::still_ours(bool wait) {
    if (!writeback_) return still_ours_unlocked();
    if (writeback_->replaced) return false;
    std::unique_lock identity(writeback_->identity, std::defer_lock);
    if (wait) {
        identity.lock();
    } else if (!identity.try_lock()) {
        return true;  // a write-back is under way; it looks at the file first and says if it is not ours
    }
    return still_ours_unlocked();
}

bool PrefsStore::still_ours_unlocked() {
    struct stat st {};
    // Gone is not ours; a file we cannot even look at is given the benefit of the doubt.
    if (!stat_file(path_, st)) return errno != ENOENT && errno != ENOTDIR;
    const FileId now = id_of<FileId>(st);
    // Between our own write-backs nothing writes the file itself (saves go to its log), and
    // no copy can keep its change time: the same identity is the same bytes.
    if (now == known_) return true;
    if (now.dev != known_.dev || now.ino != known_.ino) return false;
    // Written, or only touched or given other permissions: the bytes tell.
    if (digest_of(path_) != digest_) return false;
    known_ = now;
    return true;
}

void PrefsStore::move_to_fresh_file() {
    const fs::path file = path_;
    // Closed without writing the log back: into whatever lies at the path now, it would
    // damage that file. The log is this session's, and everything in it is in memory too.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close_db();
    std::error_code ec;
    fs::remove(with_suffix(file, "-wal"), ec);

    std::string what = "was removed while the game ran";
    std::string why;
    bool ok = true;
    if (exists_no_follow(file)) {
        fs::path aside;
        ok = move_aside(file, aside, why, "foreign");
        what = "was replaced while the game ran; kept that file as " + aside.string();
    }
    if (ok) ok = create_fresh(file, why);
    if (ok) {
        sqlite3* db = nullptr;
        Map loaded;
        std::vector<std::string> notes;
        int lock_fd = -1;
        const Outcome r = lock_store(file, lock_fd) ? open_and_load<Map, Value, Kind>(file, db, loaded, notes)
                                                    : locked_by_another_copy();
        lock_fd_ = lock_fd;
        if (r.fault != Fault::none) {
            sqlite3_close(db);
            close_db();
            ok = false;
            why = r.why;
        } else if (!attach(db, file)) {
            ok = false;
            why = "cannot write the fresh store";
        }
    }
    if (!ok) {
        log_error("prefs: " + file.string() + " " + what + " (" + why +
                  "); player data is kept in memory only for the rest of this run");
        notice_ = "Your progress is not being saved: the save file was replaced while the game ran (see the log).";
        return;
    }
    log_warn("prefs: " + file.string() + " " + what + "; this session's data goes on in a fresh store there");
    for (auto& node : values_) {
        if (node.second.dirty) continue;
        node.second.dirty = true;
        dirty_.push_back(&node);
    }
}

void PrefsStore::close_db() {
    writeback_.reset();  // first: the connection closed last writes the log back (unless told not to)
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_all_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
    path_.clear();
}

PrefsStore::~PrefsStore() {
    if (db_ && !still_ours(true)) move_to_fresh_file();
    save();
    close_db();
    if (current_store == this) current_store = nullptr;  // never leave the game a dangling store
}

PrefsStore::Value& PrefsStore::slot(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), Value{}).first;
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
    return it->second;
}

std::vector<PrefsStore::Entry> PrefsStore::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (auto& [key, v] : values_) out.push_back({key, v.kind == Kind::text, v.ival, v.sval});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

int32_t PrefsStore::get_int(std::string_view key, int32_t def) const {
    const auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::integer) return def;
    return it->second.ival;
}

void PrefsStore::set_int(std::string_view key, int32_t value) {
    // The menu rewrites the same flags on every start; an unchanged value needs no write.
    const auto it = values_.find(key);
    if (it != values_.end() && it->second.kind == Kind::integer && it->second.ival == value) return;
    Value& v = slot(key);
    v.kind = Kind::integer;
    v.ival = value;
    v.sval.clear();
}

std::string PrefsStore::get_string(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::text) return std::string(def);
    return it->second.sval;
}

void PrefsStore::set_string(std::string_view key, std::string_view value) {
    const auto it = values_.find(key);
    if (it != values_.end() && it->second.kind == Kind::text && it->second.sval == value) return;
    Value& v = slot(key);
    v.kind = Kind::text;
    v.ival = 0;
    v.sval.assign(value);
}

bool PrefsStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

const fs::path& PrefsStore::path() const { return path_; }

void PrefsStore::checkpoint() {
    if (db_ && !still_ours(true)) move_to_fresh_file();
    save();
    if (!db_) return;
    std::unique_lock<std::mutex> identity;
    if (writeback_) identity = std::unique_lock(writeback_->identity);  // after one under way
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    note_own_write();
}

void PrefsStore::save() {
    // One look at the file's identity: a save must not be acknowledged into a file that is
    // no longer the one on disk.
    if (db_ && (!dirty_.empty() || clear_pending_) && !still_ours()) move_to_fresh_file();
    if (!db_) {
        for (auto* node : dirty_) node->second.dirty = false;
        dirty_.clear();
        clear_pending_ = false;
        return;
    }
    if (dirty_.empty() && !clear_pending_) return;

    const auto run = [&](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    };
    int rc = run(begin_);
    if (rc == SQLITE_DONE && clear_pending_) rc = run(delete_all_);
    for (auto it = dirty_.begin(); rc == SQLITE_DONE && it != dirty_.end(); ++it) {
        const auto& [key, v] = **it;
        sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert_, 2, static_cast<int>(v.kind));
        if (v.kind == Kind::integer) {
            sqlite3_bind_int(upsert_, 3, v.ival);
            sqlite3_bind_null(upsert_, 4);
        } else {
            sqlite3_bind_null(upsert_, 3);
            sqlite3_bind_text64(upsert_, 4, v.sval.data(), v.sval.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        rc = run(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    if (rc == SQLITE_DONE) rc = run(commit_);

    if (rc != SQLITE_DONE) {
        const std::string why = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        // Keep the changes pending for the next save; say so once, not on every kill.
        if (!save_failing_) log_error("prefs: saving " + path_.string() + " failed (" + why + "); will retry");
        save_failing_ = true;
        return;
    }
    for (auto* node : dirty_) node->second.dirty = false;
    dirty_.clear();
    clear_pending_ = false;
    if (save_failing_) log_info("prefs: saving " + path_.string() + " works again");
    save_failing_ = false;
}

void PrefsStore::clear() {
    dirty_.clear();  // its pointers die with the nodes
    values_.clear();
    clear_pending_ = true;
    save();
}

// ---- the current store -------------------------------------------------------------------------

void Prefs::set_current(PrefsStore* store) { current_store = store; }

PrefsStore& Prefs::current() {
    if (current_store) return *current_store;
    static const std::unique_ptr<PrefsStore> fallback = PrefsStore::in_memory();
    return *fallback;
}

int32_t Prefs::GetInt(std::string_view key, int32_t def) { return current().get_int(key, def); }
void Prefs::SetInt(std::string_view key, int32_t v) { current().set_int(key, v); }
std::string Prefs::GetString(std::string_view key, std::string_view def) { return current().get_string(key, def); }
void Prefs::SetString(std::string_view key, std::string_view v) { current().set_string(key, v); }
bool Prefs::HasKey(std::string_view key) { return current().has_key(key); }
void Prefs::Save() { current().save(); }

}  // namespace rb
