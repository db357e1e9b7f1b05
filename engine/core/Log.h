// The log: plain text lines to stderr and to an in-memory sink that tests and
// the scenario runner read back. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

enum class LogLevel { info, warning, error };

struct LogLine {
    LogLevel level;
    std::string text;  // exactly what was logged, without any level prefix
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
};

inline void log_info(std::string_view text) { Log::write(LogLevel::info, text); }
inline void log_warn(std::string_view text) { Log::write(LogLevel::warning, text); }
inline void log_error(std::string_view text) { Log::write(LogLevel::error, text); }

}  // namespace rb
