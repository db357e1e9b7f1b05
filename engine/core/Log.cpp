#include "engine/core/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <filesystem>
#include <system_error>

namespace rb {
namespace {

// The characters of the sink's lines, in blocks that never move: a line's text is a view into
// one. clear() keeps the blocks for the lines after it.
class TextBlocks {
public:
    std::string_view keep(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > k_block / 4) {  // a long one gets a block of its own
            large_.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(large_.back().get(), text.data(), text.size());
            return {large_.back().get(), text.size()};
        }
        if (blocks_.empty() || used_ + text.size() > k_block) {
            if (++current_ >= blocks_.size()) {
                blocks_.push_back(std::make_unique<char[]>(k_block));
                current_ = blocks_.size() - 1;
            }
            used_ = 0;
        }
        char* at = blocks_[current_].get() + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return {at, text.size()};
    }
    void clear() {
        large_.clear();
        current_ = SIZE_MAX;  // the next line starts block 0 again
        used_ = k_block;
    }

private:
    static constexpr size_t k_block = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    size_t current_ = SIZE_MAX;
    size_t used_ = k_block;
};

struct LogState {
    LogState() { lines.reserve(16384); }  // a long run's lines before the list grows
    std::vector<LogLine> lines;
    TextBlocks text;
    bool echo = true;
    LogLevel echo_from = LogLevel::info;
    std::FILE* file = nullptr;
    std::mutex lock;  // a worker (a scene built ahead, the sound catalogue) may log too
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
    const std::lock_guard<std::mutex> hold(s.lock);
    s.lines.push_back({level, s.text.keep(text)});
    if (s.echo && level >= s.echo_from) {
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
void Log::clear() {
    auto& s = state();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.lines.clear();
    s.text.clear();
}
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
