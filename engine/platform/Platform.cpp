#include "engine/platform/Platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

extern char** environ;

namespace rb {

namespace {

// Children of the default opener. They are never waited for (the browser may run for hours);
// finished ones are reaped at the next open so they do not linger as zombies.
std::vector<pid_t>& opener_children() {
    static std::vector<pid_t> pids;
    return pids;
}

void reap_finished_openers() {
    auto& pids = opener_children();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;  // done, or not ours any more
    });
}

// The address goes to xdg-open as one argument and no shell sees it, so quotes, `&`, `$(...)`
// or backticks in it are just characters of the address.
bool spawn_xdg_open(const std::string& url) {
    reap_finished_openers();
    char prog[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log_warn(std::string("cannot start xdg-open: ") + std::strerror(rc));
        return false;
    }
    opener_children().push_back(pid);
    return true;
}

struct State {
    std::string current = "Linux";
    std::optional<LocalTime> time_override;
    BuildSettings settings;
    std::vector<std::string> opened;
    std::function<bool(const std::string&)> opener;  // empty: xdg-open
    // Until the program says otherwise nothing is opened, so a test can never start a browser.
    bool headless = true;
    bool asks_before_quit = false;
};

State& state() {
    static State s;
    return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Only web addresses go to the browser: other schemes (file:, javascript:, custom handlers)
// would let a bad setting open local files or programs. Control characters are refused as
// no valid address has them and some openers split on them.
bool acceptable_url(std::string_view url) {
    size_t scheme = starts_with_nocase(url, "https://") ? 8 : starts_with_nocase(url, "http://") ? 7 : 0;
    if (scheme == 0 || url.size() == scheme) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

void Platform::quit() { Engine::get().request_quit(); }
bool Platform::quit_requested() { return Engine::get().quit_requested(); }
void Platform::set_asks_before_quit(bool on) { state().asks_before_quit = on; }
bool Platform::asks_before_quit() { return state().asks_before_quit; }

bool Platform::open_url(std::string_view url) {
    if (!acceptable_url(url)) {
        // The address itself is not echoed raw: it may carry control characters.
        std::string shown;
        for (unsigned char c : url.substr(0, 200)) shown += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
        log_warn("refused to open \"" + shown + "\": only http and https addresses are opened");
        return false;
    }
    State& s = state();
    s.opened.emplace_back(url);
    if (s.headless) return true;
    bool ok = s.opener ? s.opener(s.opened.back()) : spawn_xdg_open(s.opened.back());
    if (!ok) log_warn("could not hand \"" + s.opened.back() + "\" to the browser");
    return ok;
}

const std::vector<std::string>& Platform::opened_urls() { return state().opened; }

const std::string& Platform::current() { return state().current; }
void Platform::set_current(std::string name) { state().current = std::move(name); }

LocalTime Platform::local_time() {
    if (state().time_override) return *state().time_override;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return {};
    return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void Platform::set_local_time_override(const LocalTime* t) {
    if (t)
        state().time_override = *t;
    else
        state().time_override.reset();
}

const BuildSettings& Platform::settings() { return state().settings; }
void Platform::set_settings(BuildSettings s) { state().settings = std::move(s); }
std::string Platform::setting(std::string_view key, std::string_view def) { return state().settings.get(key, def); }

void Platform::set_url_opener(std::function<bool(const std::string&)> opener) { state().opener = std::move(opener); }
void Platform::set_headless(bool on) { state().headless = on; }

void Platform::reset() { state() = State{}; }

}  // namespace rb
