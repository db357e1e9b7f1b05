#include "engine/prefs/Prefs.h"

#include <algorithm>

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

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

namespace rb {
namespace fs = std::filesystem;

namespace {

constexpr const char* store_file_name = "prefs.sqlite3";
constexpr const char* fresh_suffix = ".new";
constexpr int busy_timeout_ms = 100;
constexpr int k_auto_checkpoint_pages = 4000;  // ~16 MB of log: hours of saves between scene changes
constexpr const char* companion_suffixes[] = {"-wal", "-shm", "-journal"};

constexpr const char* create_sql =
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

// SQLite's integrity report lists one fault a line; the log takes one line per message.
std::string one_line(std::string_view report) {
    constexpr size_t max_shown = 300;
    std::string out;
    for (char c : report.substr(0, max_shown)) {
        if (c == '\n') out += "; ";
        else if (c != '\r') out += c;
    }
    if (report.size() > max_shown) out += "...";
    return out;
}

std::string quoted(std::string_view key) {
    constexpr size_t max_shown = 64;
    std::string out = "\"";
    out.append(key.substr(0, max_shown));
    if (key.size() > max_shown) out += "...";
    out += '"';
    return out;
}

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

// Builds the new store under a temporary name and renames it into place, so a run killed while
// creating never leaves a half-made file where the store is expected.
bool create_fresh(const fs::path& file, std::string& why) {
    const fs::path tmp = with_suffix(file, fresh_suffix);
    remove_with_companions(tmp);
    // A log or shared-memory file without its store belongs to nothing we can read; left there,
    // SQLite would replay it into the new store.
    {
        std::error_code ec;
        for (const char* s : companion_suffixes) fs::remove(with_suffix(file, s), ec);
    }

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
    if (rc == SQLITE_OK && std::rename(tmp.c_str(), file.c_str()) != 0) {
        rc = SQLITE_ERROR;
        why = "cannot rename " + tmp.string() + ": " + errno_why(errno);
    }
    if (rc != SQLITE_OK) {
        remove_with_companions(tmp);
        return false;
    }
    return true;
}

// Renames FILE (and its log, if any) to FILE.corrupt-<unix time>[-N], keeping the bytes for a
// developer to look at.
bool move_aside(const fs::path& file, fs::path& aside, std::string& why) {
    const std::string base = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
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
                notes.push_back(quoted(key) + ": not a 32-bit integer");
                continue;
            }
            v.kind = Kind::integer;
            v.ival = static_cast<int32_t>(i);
        } else if (kind == static_cast<int64_t>(Kind::text)) {
            if (sqlite3_column_type(s, 3) != SQLITE_TEXT) {
                notes.push_back(quoted(key) + ": text value missing");
                continue;
            }
            v.kind = Kind::text;
            v.sval.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                          static_cast<size_t>(sqlite3_column_bytes(s, 3)));
        } else {
            notes.push_back(quoted(key) + ": unknown kind of value");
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
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    // The game is the store's only user: its connection takes the file for itself at the
    // first read and keeps it until it closes. Before that first access, so that the log's
    // index lives in the process's memory rather than a shared file. A second copy of the
    // game on the same folder finds it locked and plays on from memory, rather than the two
    // overwriting each other's saves.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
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

PrefsStore* current_store = nullptr;  // see Prefs::set_current

}  // namespace

std::unique_ptr<PrefsStore> PrefsStore::in_memory() { return std::unique_ptr<PrefsStore>(new PrefsStore()); }

std::unique_ptr<PrefsStore> PrefsStore::open(const fs::path& dir) {
    auto store = std::unique_ptr<PrefsStore>(new PrefsStore());
    const fs::path file = dir / store_file_name;
    const auto memory_only = [&](const std::string& why) {
        log_error("prefs: cannot use " + file.string() + " (" + why +
                  "); player data is kept in memory only for this run");
        store->values_.clear();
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
            result = open_and_load<Map, Value, Kind>(file, db, store->values_, notes);
            if (result.fault == Fault::none) {
                for (const auto& note : notes) log_warn("prefs: skipped a row of " + file.string() + ": " + note);
                if (store->attach(db, file)) return store;
                // Its contents are loaded and stay usable; only writing is off.
                log_error("prefs: cannot write " + file.string() +
                          "; changes are kept in memory only for this run");
                return store;
            }
            sqlite3_close(db);
            store->values_.clear();
        }

        if (result.fault == Fault::unusable && !result.locked && fs::is_regular_file(st) &&
            read_copy<Map, Value, Kind>(file, store->values_)) {
            // What the player has saved is there to play with; nothing goes back into the file.
            log_error("prefs: cannot use " + file.string() + " (" + result.why +
                      "); its saved data is read from a copy and changes are kept in memory only for this run");
            return store;
        }
        if (result.fault == Fault::unusable || moved_once) {
            memory_only(result.why);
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
    // one stays only as a bound on the log's size for very long sessions.
    sqlite3_wal_autocheckpoint(db_, k_auto_checkpoint_pages);

    const auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    if (!prepare("BEGIN IMMEDIATE", &begin_) || !prepare("COMMIT", &commit_) || !prepare("ROLLBACK", &rollback_) ||
        !prepare("INSERT OR REPLACE INTO prefs(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4)", &upsert_) ||
        !prepare("DELETE FROM prefs", &delete_all_)) {
        return fail();
    }
    path_ = file;
    return true;
}

void PrefsStore::close_db() {
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_all_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    path_.clear();
}

PrefsStore::~PrefsStore() {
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
    save();
    if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void PrefsStore::save() {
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
