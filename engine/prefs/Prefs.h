// The player's persistent key-value store: 32-bit integers and texts under case-sensitive keys,
// every read served from memory, written to one SQLite file in the player's data folder.
//
// Contract:
//   - A read of an absent key, or of a key holding the other kind of value, returns the default.
//   - Writes are visible to every later read at once; they reach the file at save(), clear(),
//     and when the store is destroyed.
//   - A returned save() survives the process being killed.
//   - A bad file never stops the game: it is moved aside with a warning and a fresh store begins.
//   - The file is the game's while it runs. One replaced under it (renamed over, copied over,
//     removed) is noticed at the next save or checkpoint: it is kept aside untouched, the log
//     says so once, and the session's data goes on in a fresh store.
//   - The file runs no code of its own: triggers and views in it are removed when it opens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rb {

class PrefsStore {
public:
    // Opens (or creates) DIR/prefs.sqlite3, file mode 0600, creating DIR (0700) if needed.
    // A file that is not a readable store is renamed to prefs.sqlite3.corrupt-<unix time>
    // (plus -N if that name is taken), a warning is logged and a fresh store is started.
    // When the folder or file cannot be used at all (read-only folder, no permission, locked),
    // an error is logged and the store runs in memory only for this run. Never throws for a bad file.
    static std::unique_ptr<PrefsStore> open(const std::filesystem::path& dir);
    static std::unique_ptr<PrefsStore> in_memory();  // no file at all
    ~PrefsStore();                                   // flushes, as save()

    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int32_t get_int(std::string_view key, int32_t def = 0) const;
    void set_int(std::string_view key, int32_t value);
    std::string get_string(std::string_view key, std::string_view def = {}) const;
    void set_string(std::string_view key, std::string_view value);
    bool has_key(std::string_view key) const;

    // Every key with its value, in key order: what a recording starts from and what a state
    // hash covers.
    struct Entry {
        std::string key;
        bool text = false;
        int32_t ival = 0;
        std::string sval;
    };
    std::vector<Entry> entries() const;

    // Commits every key changed since the last save in one transaction; no-op when nothing
    // changed. On failure the changes stay pending and the next save() tries again.
    void save();
    // save(), then writes the log back into the file: a moment where a short stall is
    // hidden (the program calls it at each scene change). Between scene changes the log is
    // written back by a thread of the store's own, never by save().
    void checkpoint();
    // Empties the store, in memory and in the file.
    void clear();
    const std::filesystem::path& path() const;  // empty for in_memory and memory-only fallbacks
    // What the player is told in the game's own UI about this store: empty while saves reach
    // the file (or when there is no file by design, in_memory).
    const std::string& notice() const { return notice_; }

private:
    enum class Kind : int32_t { integer = 1, text = 2 };  // as stored in the kind column

    struct Value {
        Kind kind = Kind::integer;
        int32_t ival = 0;
        std::string sval;
        bool dirty = false;
    };

    // Deliberately not noexcept: libstdc++ then stores each node's hash, so a look-up compares
    // hashes instead of rehashing the neighbouring keys of its bucket (a third of a hit's time).
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    class Writeback;  // the thread that writes the log back between scene changes

    PrefsStore();
    Value& slot(std::string_view key);
    bool attach(sqlite3* db, const std::filesystem::path& file);
    void close_db();
    // The file at path_ is still the one the connection holds, changed by nobody else since our
    // last write into it: its identity (device, inode, size, times) at every call, its bytes
    // when that has changed.
    // While the write-back thread is at work, still_ours() takes its word (it checks the file
    // before writing into it) unless told to wait for it.
    bool still_ours(bool wait = false);
    bool still_ours_unlocked();
    void note_own_write();  // after opening and after each write-back of the log into the file
    // The file was replaced: keep it aside, and put every value into a fresh store at path_.
    void move_to_fresh_file();
    static int on_commit(void* self, sqlite3* db, const char* name, int log_pages);

    struct FileId {
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtime_ns = 0, ctime_ns = 0;
        bool operator==(const FileId&) const = default;
    };

    Map values_;
    // Nodes of values_ changed since the last save; unordered_map nodes never move.
    std::vector<Map::value_type*> dirty_;
    bool clear_pending_ = false;
    bool save_failing_ = false;
    int lock_fd_ = -1;  // the game's own lock on the file (see lock_store)
    FileId known_;
    uint64_t digest_ = 0;  // of the file's bytes after our last write into it
    std::string notice_;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_all_ = nullptr;
    std::unique_ptr<Writeback> writeback_;  // null when it could not start: on_commit writes back itself
};

// The store of the current run. The game's components call these with literal keys; the
// spelling is the one the game's code was written against.
struct Prefs {
    static void set_current(PrefsStore* store);  // not owned; nullptr goes back to the fallback
    static PrefsStore& current();                // with none set, a process-wide in-memory store
    static int32_t GetInt(std::string_view key, int32_t def = 0);
    static void SetInt(std::string_view key, int32_t v);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static void SetString(std::string_view key, std::string_view v);
    static bool HasKey(std::string_view key);
    static void Save();
};

}  // namespace rb
