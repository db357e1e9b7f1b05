// The one way the program reads a whole file (content, rig, scenario, recording, catalogue):
// only a regular file, and only up to a size the caller names. A named pipe, a device or a
// folder is refused at once instead of blocking the start, and a file past the limit is refused
// before any of it is read, so a stray 2 GB file costs a stat, not 2 GB of memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace rb {

enum class ReadStatus { ok, missing, not_regular, too_large, failed };

struct FileRead {
    ReadStatus status = ReadStatus::failed;
    std::string text;     // the whole file when ok
    std::string message;  // otherwise why not, for the reader's error ("is a named pipe, not a file")
    explicit operator bool() const { return status == ReadStatus::ok; }
};

// Limits of the files the program reads.
inline constexpr size_t k_max_content_file = size_t(16) << 20;  // a scene, prefab, settings, rules
inline constexpr size_t k_max_small_file = size_t(1) << 20;     // a rig, a model, a catalogue
inline constexpr size_t k_max_scenario_file = size_t(16) << 20;

// Reads PATH whole when it is a regular file (symbolic links followed) of at most MAX_BYTES.
// Never blocks on a pipe or device and never holds more than MAX_BYTES + 1 bytes of it.
FileRead read_file(const std::filesystem::path& path, size_t max_bytes);

// "1 MiB", "16 MiB", "512 bytes": a limit as the error messages show it.
std::string size_text(size_t bytes);

}  // namespace rb
