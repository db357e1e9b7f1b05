// The player's store as a fresh process would find it at this moment. The game's connection
// keeps the file to itself for as long as it is open, so a test looks at a copy instead: the
// file and its log, copied into a folder of their own, where opening the copy replays the log.
// Between two calls of the store (nothing of it runs meanwhile) the copy is consistent.
#pragma once

#include <filesystem>
#include <string>

#include "tests/common/TempDir.h"

namespace rb::test {

class StoreSnapshot {
public:
    explicit StoreSnapshot(const std::filesystem::path& store_dir) {
        for (const char* suffix : {"", "-wal"}) {
            const std::filesystem::path from = store_dir / (std::string(k_file) + suffix);
            if (std::filesystem::exists(from)) std::filesystem::copy_file(from, dir_.path() / from.filename());
        }
    }

    // A folder to open as a store, and the store file in it.
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path file() const { return dir_.path() / k_file; }

private:
    static constexpr const char* k_file = "prefs.sqlite3";
    TempDir dir_{"rb-store-snapshot"};
};

}  // namespace rb::test
