#include "app/StartTrace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace rb {

namespace {

struct Mark {
    const char* phase;
    double ms;  // CLOCK_MONOTONIC
};

constexpr int k_room = 64;
Mark g_marks[k_room];
int g_count = 0;
bool g_written = false;

double ms_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// When the process began, on CLOCK_MONOTONIC (to the kernel's clock tick): /proc/self/stat's
// start time counts ticks since boot, and CLOCK_BOOTTIME runs ahead of CLOCK_MONOTONIC by the
// time the machine slept. Negative when it cannot be read.
double process_start_ms() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command's name is in parentheses and may hold spaces: fields count from the last ')'.
    char* p = nullptr;
    for (char* c = buf; *c; ++c)
        if (*c == ')') p = c;
    if (!p) return -1;
    int field = 2;  // the ')' ends field 2
    for (char* c = p + 1; *c; ++c) {
        if (*c != ' ' || ++field != 22) continue;
        const double ticks = static_cast<double>(std::strtoull(c + 1, nullptr, 10));
        const double slept = ms_of(CLOCK_BOOTTIME) - ms_of(CLOCK_MONOTONIC);
        return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) - slept;
    }
    return -1;
}

}  // namespace

void start_mark(const char* phase) {
    if (g_count < k_room) g_marks[g_count++] = {phase, ms_of(CLOCK_MONOTONIC)};
}

void write_start_trace() {
    if (g_written) return;
    g_written = true;
    const char* file = std::getenv("RIDGEBACK_START_TRACE");
    if (!file || !*file || g_count == 0) return;
    std::FILE* out = std::fopen(file, "w");
    if (!out) {
        std::fprintf(stderr, "ridgeback: cannot write the start trace %s\n", file);
        return;
    }
    const double begun = process_start_ms();
    const double zero = begun >= 0 ? begun : g_marks[0].ms;
    std::fprintf(out, "# phase, ms since the process began, ms of the phase\n");
    double before = zero;
    for (int i = 0; i < g_count; ++i) {
        std::fprintf(out, "%s %.2f %.2f\n", g_marks[i].phase, g_marks[i].ms - zero, g_marks[i].ms - before);
        before = g_marks[i].ms;
    }
    std::fclose(out);
}

}  // namespace rb
