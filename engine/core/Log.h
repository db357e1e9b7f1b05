// The log: plain text lines to an in-memory sink that tests and the scenario runner read
// back, echoed to stderr (every line, or from a level up) and, when one is open, written
// whole to a log file. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

enum class LogLevel { info, warning, error };

struct LogLine {
    LogLevel level;
    // Exactly what was logged, without any level prefix. The sink keeps the characters in
    // large blocks of its own (a line logged allocates nothing once the block has room), valid
    // until the next clear().
    std::string_view text;
};

class Log {
public:
    static void write(LogLevel level, std::string_view text);

    // Every line written since the start of the run (or the last clear()).
    static const std::vector<LogLine>& lines();
    static void clear();

    // stderr echo; tests switch it off to keep their output readable.
    static void set_echo(bool on);
    static bool echo();
    // The lowest level echoed (info: every line). The sink and the file keep every line.
    static void set_echo_level(LogLevel lowest);

    // Every line from now on also goes to this file ("warning: " and "error: " before those
    // levels, as on the terminal), flushed line by line. False, with nothing changed, when it
    // cannot be opened. close_file() is also done at exit.
    static bool open_file(const std::string& path);
    static void close_file();
};

// Keeps the log files of the last `keep` runs in `dir`: NAME.log becomes NAME.1.log, .1
// becomes .2 ... and the oldest goes. Returns the path the new run writes.
std::string rotate_log_files(const std::string& dir, const std::string& name, int keep);

inline void log_info(std::string_view text) { Log::write(LogLevel::info, text); }
inline void log_warn(std::string_view text) { Log::write(LogLevel::warning, text); }
inline void log_error(std::string_view text) { Log::write(LogLevel::error, text); }

}  // namespace rb
