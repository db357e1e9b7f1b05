/*
 * Collects frame times and boils them down to a mean, a percentile and a line of overlay text, and
 * writes per-frame samples as a tab-separated table. FrameStats::add feeds totals and a histogram
 * for the whole run, while add_recent keeps separate sums that it clears after each refresh. The
 * two share no state, so a frame has to go to both to count in both.
 */
#include "app/desktop/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace rb::desktop {

void FrameStats::add(double ms, double cpu_ms) {
    // Written as a negated test so that NaN is dropped along with negative times.
    if (!(ms >= 0)) return;
    if (cpu_ms > 0) sum_cpu_ms_ += cpu_ms;
    int bin = std::min(k_bins - 1, static_cast<int>(ms / k_bin_ms));
    ++bins_[bin];
    ++count_;
    sum_ms_ += ms;
    max_ms_ = std::max(max_ms_, ms);
}

double FrameStats::percentile_ms(double p) const {
    if (!count_) return 0;
    // The rank of the wanted frame, rounded up: p = 0.5 over 5 frames gives 2.5, so the third
    // fastest.
    uint64_t want = static_cast<uint64_t>(std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(count_)));
    want = std::max<uint64_t>(want, 1);
    uint64_t seen = 0;
    for (int i = 0; i < k_bins; ++i) {
        seen += bins_[i];
        // The last bin has no upper edge, so the true maximum stands in. Elsewhere the maximum
        // caps the edge: a lone 10.01 ms frame falls in bin 200, whose edge is 10.05, yet 10.01 is
        // returned.
        if (seen >= want) return i == k_bins - 1 ? max_ms_ : std::min(max_ms_, (i + 1) * k_bin_ms);
    }
    return max_ms_;
}

void FrameStats::add_recent(double ms, double now) {
    if (recent_start_ < 0) recent_start_ = now;
    recent_sum_ += ms;
    recent_max_ = std::max(recent_max_, ms);
    ++recent_n_;
    if (now - recent_start_ < 0.5) return;
    char buf[96];
    double mean = recent_sum_ / recent_n_;
    std::snprintf(buf, sizeof buf, "%.0f fps  %.2f ms  (max %.2f ms)", mean > 0 ? 1000.0 / mean : 0.0, mean, recent_max_);
    overlay_ = buf;
    recent_start_ = now;
    recent_sum_ = recent_max_ = 0;
    recent_n_ = 0;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

bool FrameTrace::write(const std::string& file) const {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "frame\twall_ms\tcpu_ms\tswap_ms\tstep_ms\tview_ms\tui_ms\tview_cpu_ms\tdraw_calls\ttriangles\t"
                    "ui_vertices\tpoint_lights\tparticles\tdecals\toverlay\n");
    for (size_t i = 0; i < samples_.size(); ++i) {
        const FrameSample& s = samples_[i];
        std::fprintf(f, "%zu\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%u\t%u\t%u\t%u\t%u\t%u\t%.2f\n", i, s.wall_ms,
                     s.cpu_ms, s.swap_ms, s.step_ms, s.view_ms, s.ui_ms, s.view_cpu_ms, s.draw_calls, s.triangles,
                     s.ui_vertices, s.point_lights, s.particles, s.decals, s.overlay);
    }
    // Closing flushes what is still buffered, so a failure there is reported too.
    return std::fclose(f) == 0;
}

}  // namespace rb::desktop
