// Helpers shared by the store's tests: a scratch folder, a raw look into the file, log checks.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "tests/common/TempDir.h"

namespace rb::test {
namespace fs = std::filesystem;

inline fs::path store_file(const fs::path& dir) { return dir / "prefs.sqlite3"; }

inline std::vector<fs::path> corrupt_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) out.push_back(e.path());
    }
    return out;
}

inline int count_log(LogLevel level, std::string_view part) {
    int n = 0;
    for (const auto& line : Log::lines()) {
        if (line.level == level && line.text.find(part) != std::string::npos) ++n;
    }
    return n;
}

// A whole file's bytes ("" when it cannot be read), and a file made of the given bytes.
inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A second connection of our own to the store's file, to see what has really been written.
class RawDb {
public:
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
        sqlite3_free(err);
    }

    // First column of the first row as text, or nothing when there is no row.
    std::optional<std::string> text(const char* sql, std::string_view bind = {}) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return std::nullopt;
        }
        if (sqlite3_bind_parameter_count(s) > 0) {
            sqlite3_bind_text(s, 1, bind.data(), static_cast<int>(bind.size()), SQLITE_TRANSIENT);
        }
        std::optional<std::string> out;
        if (sqlite3_step(s) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        }
        sqlite3_finalize(s);
        return out;
    }

    std::optional<std::string> stored_ival(std::string_view key) {
        return text("SELECT ival FROM prefs WHERE key = ?1", key);
    }

private:
    sqlite3* db_ = nullptr;
};

// SQLite's integrity check of a store file: "ok", or what it found.
inline std::string integrity_of(const fs::path& file) {
    return RawDb(file).text("PRAGMA integrity_check").value_or("nothing");
}

class QuietLog : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_echo(false);
        Log::clear();
    }
    void TearDown() override { Log::set_echo(true); }
};

}  // namespace rb::test
