// The player's store as a fresh process would find it at this moment. The game's connection
// keeps the file to itself for as long as it is open, so a test looks at a copy instead: the
// file and its log, copied into a folder of their own, where opening the copy replays the log.
// Between two calls of the store (nothing of it runs meanwhile) the copy is consistent.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rb::test {

class StoreSnapshot {
public:
    explicit StoreSnapshot(const std::filesystem::path& store_dir) {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "rb-store-snapshot-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        for (const char* suffix : {"", "-wal"}) {
            const fs::path from = store_dir / (std::string(k_file) + suffix);
            if (fs::exists(from)) fs::copy_file(from, dir_ / from.filename());
        }
    }
    ~StoreSnapshot() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StoreSnapshot(const StoreSnapshot&) = delete;
    StoreSnapshot& operator=(const StoreSnapshot&) = delete;

    // A folder to open as a store, and the store file in it.
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path file() const { return dir_ / k_file; }

private:
    static constexpr const char* k_file = "prefs.sqlite3";
    std::filesystem::path dir_;
};

}  // namespace rb::test
