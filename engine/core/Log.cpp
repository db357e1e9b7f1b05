#include "engine/core/Log.h"

#include <cstdio>

namespace rb {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    bool echo = true;
};

LogState& state() {
    static auto* s = new LogState;  // never destroyed: anything may log while the program exits
    return *s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::warning: return "warning: ";
        case LogLevel::error: return "error: ";
        case LogLevel::info: break;
    }
    return "";
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    s.lines.push_back({level, std::string(text)});
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::set_echo(bool on) { state().echo = on; }
bool Log::echo() { return state().echo; }

}  // namespace rb
