#include "engine/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace rb {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    bool echo = true;
    LogLevel echo_from = LogLevel::info;
    std::FILE* file = nullptr;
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
    if (s.echo && level >= s.echo_from) {
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::set_echo(bool on) { state().echo = on; }
bool Log::echo() { return state().echo; }
void Log::set_echo_level(LogLevel lowest) { state().echo_from = lowest; }

bool Log::open_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    close_file();
    state().file = f;
    return true;
}

void Log::close_file() {
    auto& s = state();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

std::string rotate_log_files(const std::string& dir, const std::string& name, int keep) {
    namespace fs = std::filesystem;
    auto path = [&](int k) { return (fs::path(dir) / (k == 0 ? name + ".log" : name + "." + std::to_string(k) + ".log")).string(); };
    std::error_code ec;
    if (keep < 1) keep = 1;
    fs::remove(path(keep - 1), ec);
    for (int k = keep - 2; k >= 0; --k) fs::rename(path(k), path(k + 1), ec);  // a missing one is skipped
    return path(0);
}

}  // namespace rb
