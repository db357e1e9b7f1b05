// What the reliability harnesses share: running the real program (or the driver, the game
// played with acknowledged saves) as a child process and reading what it wrote, scratch folders
// that another user can be given, and a look into a store file.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/common/TempDir.h"
#include "tests/prefs/prefs_test_util.h"

#ifndef RB_RIDGEBACK
#error "RB_RIDGEBACK names the program under test"
#endif
#ifndef RB_DRIVER
#error "RB_DRIVER names reliability_driver"
#endif

namespace rb::test {

inline const char* ridgeback_program() { return RB_RIDGEBACK; }
inline const char* driver_program() { return RB_DRIVER; }

// The long forms of the harnesses run only when asked: RB_LONG=1.
inline bool long_runs_wanted() {
    const char* v = std::getenv("RB_LONG");
    return v && std::string(v) == "1";
}

inline bool under_asan() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// File permissions do not hold for root, so permission cases run the child as this user then.
constexpr uid_t k_nobody = 65534;
inline bool need_other_user() { return ::geteuid() == 0; }

// Gives a tree to the user the child runs as (when that is another user), and lets it reach
// the tree through the scratch folder.
inline void hand_over(const fs::path& scratch, const fs::path& tree) {
    if (!need_other_user()) return;
    ::chmod(scratch.c_str(), 0755);
    if (::chown(tree.c_str(), k_nobody, k_nobody) != 0) ADD_FAILURE() << "chown " << tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (::lchown(it->path().c_str(), k_nobody, k_nobody) != 0) ADD_FAILURE() << "chown " << it->path();
    }
}

// The build tree may sit in a folder only its owner can enter (a 0700 home or mktemp folder),
// out of the other user's reach. What that user runs is staged once per test program in a
// scratch folder anyone may enter: a copy of the program and of the content it reads.
class StagedForOtherUser {
public:
    static StagedForOtherUser& get() {
        static StagedForOtherUser s;
        return s;
    }
    // The copy of PROGRAM (copied on first use); empty when it could not be made.
    std::string program(const std::string& program) {
        std::lock_guard<std::mutex> lock(m_);
        const fs::path to = dir_.path() / fs::path(program).filename();
        std::error_code ec;
        if (!fs::exists(to, ec)) {
            if (!fs::copy_file(program, to, ec)) return {};
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec, ec);
        }
        return to.string();
    }
    // A copy of the content folder the program reads by default.
    std::string content() {
        std::lock_guard<std::mutex> lock(m_);
        const fs::path to = dir_.path() / "content";
        std::error_code ec;
        if (!fs::exists(to, ec)) {
            fs::copy(default_content_dir(), to, fs::copy_options::recursive, ec);
            for (auto it = fs::recursive_directory_iterator(to, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                const bool dir = it->is_directory(ec);
                ::chmod(it->path().c_str(), dir ? 0755 : 0644);
            }
        }
        return to.string();
    }

private:
    StagedForOtherUser() { ::chmod(dir_.path().c_str(), 0755); }
    std::mutex m_;
    TempDir dir_{"rb-staged"};
};

class Child {
public:
    // Starts ARGS[0] with ARGS; stdout and stderr are read through pipes. As the other user
    // (when there is one), a staged copy of the program runs on a staged copy of the content.
    // With FIRST_FRAME, the program's RIDGEBACK_SHOWN_FD is a third pipe (see wait_first_frame).
    explicit Child(std::vector<std::string> args, bool as_other_user = false, bool first_frame = false) {
        std::string content;
        if (as_other_user && need_other_user()) {
            StagedForOtherUser& staged = StagedForOtherUser::get();
            args[0] = staged.program(args[0]);
            content = staged.content();
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out[2], err[2], shown[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        if (first_frame && ::pipe2(shown, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (first_frame) {
                ::dup2(shown[1], 3);
                ::setenv("RIDGEBACK_SHOWN_FD", "3", 1);
            }
            if (as_other_user && need_other_user() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(k_nobody) != 0 || ::setuid(k_nobody) != 0))
                ::_exit(126);
            if (!content.empty()) ::setenv("RIDGEBACK_CONTENT", content.c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (first_frame) {
            ::close(shown[1]);
            shown_ = shown[0];
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
        if (shown_ >= 0) ::close(shown_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads what is there until the deadline, or until `until` says stop (it sees stdout).
    template <class F>
    void read_until(std::chrono::steady_clock::time_point deadline, F until) {
        while (true) {
            if (until(out_text)) return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            if (!pump(static_cast<int>(left.count()))) return;
        }
    }
    // Reads its output until the program says its first frame has run (and is saved); false
    // when it did not within LIMIT (or ended first).
    bool wait_first_frame(std::chrono::seconds limit) {
        read_until(std::chrono::steady_clock::now() + limit, [&](const std::string&) { return first_frame_ || shown_ < 0; });
        return first_frame_;
    }
    void read_for(std::chrono::milliseconds d) {
        read_until(std::chrono::steady_clock::now() + d, [](const std::string&) { return false; });
    }

    void send(int sig) {
        if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
    }
    void kill_now() {
        if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
    }
    // Waits for the end, reading everything it writes; returns the wait status.
    int wait() {
        if (reaped_) return status_;
        while (pump(-1)) {
        }
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
        return status_;
    }
    // Waits at most `limit`, then kills it; false when it had to be killed.
    bool wait_for(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        read_until(deadline, [&](const std::string&) { return out_ < 0 && err_ < 0; });
        if (out_ >= 0 || err_ >= 0) {
            kill_now();
            wait();
            return false;
        }
        wait();
        return true;
    }

    std::string out_text, err_text;

private:
    // One round of reading; false once both pipes are closed.
    bool pump(int timeout_ms) {
        pollfd fds[3];
        int n = 0;
        if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
        if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
        if (n == 0) return false;
        if (shown_ >= 0) fds[n++] = {shown_, POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return true;
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[8192];
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (fds[i].fd == shown_) {
                if (got > 0) first_frame_ = true;
                ::close(shown_);
                shown_ = -1;
                continue;
            }
            const bool is_out = fds[i].fd == out_;
            if (got > 0) {
                (is_out ? out_text : err_text).append(buf, static_cast<size_t>(got));
            } else {
                ::close(fds[i].fd);
                (is_out ? out_ : err_) = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, shown_ = -1;
    bool first_frame_ = false;
    int status_ = 0;
    bool reaped_ = false;
};

struct RunResult {
    int status = -1;
    bool finished = false;  // within the time limit
    std::string out, err;
    bool exited_ok() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string describe() const {
        std::string s = !finished ? "killed after the time limit"
                        : WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                              : "exit status " + std::to_string(WEXITSTATUS(status));
        return s + "; stderr:\n" + err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    }
};

inline RunResult run_program(const std::vector<std::string>& args, bool as_other_user = false,
               std::chrono::seconds limit = std::chrono::seconds(240)) {
    Child c(args, as_other_user);
    RunResult r;
    if (!c.started()) return r;
    r.finished = c.wait_for(limit);
    r.status = c.wait();
    r.out = c.out_text;
    r.err = c.err_text;
    return r;
}

inline bool has_line(const std::string& text, std::string_view prefix, std::string_view part = {}) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        if (line.starts_with(prefix) && line.find(part) != std::string_view::npos) return true;
        pos = end + 1;
    }
    return false;
}

// The keys of a driver's line "WORD KEY=V KEY=V ...".
inline std::map<std::string, int32_t> keys_of(std::string_view line) {
    std::map<std::string, int32_t> out;
    size_t pos = line.find(' ');
    while (pos != std::string_view::npos && pos < line.size()) {
        const size_t start = pos + 1;
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view word = line.substr(start, end - start);
        if (const size_t eq = word.find('='); eq != std::string_view::npos)
            out[std::string(word.substr(0, eq))] = static_cast<int32_t>(std::atol(std::string(word.substr(eq + 1)).c_str()));
        pos = end;
    }
    return out;
}

// The last complete line of OUT that starts with PREFIX; empty when there is none.
inline std::string last_line(const std::string& out, std::string_view prefix) {
    std::string found;
    size_t pos = 0;
    while (true) {
        const size_t end = out.find('\n', pos);
        if (end == std::string::npos) break;
        std::string_view line(out.data() + pos, end - pos);
        if (line.starts_with(prefix)) found = line;
        pos = end + 1;
    }
    return found;
}

// The coins of the last complete "saved ..." line of a driver's stdout; 0 when there is none.
inline int32_t last_saved(const std::string& out) {
    const auto keys = keys_of(last_line(out, "saved "));
    const auto it = keys.find("coins");
    return it == keys.end() ? 0 : it->second;
}

}  // namespace rb::test
