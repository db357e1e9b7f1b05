// Frame times: a fixed histogram (no allocation while playing) for the run's mean and 99th
// percentile, and a short window for the on-screen overlay.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rb::desktop {

class FrameStats {
public:
    static constexpr double k_bin_ms = 0.05;
    static constexpr int k_bins = 8000;  // up to 400 ms; slower frames land in the last bin

    // A frame of `ms` wall-clock time that used `cpu_ms` of processor time over all threads
    // (the software renderer's included): the work a frame needs, however busy the machine.
    void add(double ms, double cpu_ms = 0);
    uint64_t count() const { return count_; }
    double mean_ms() const { return count_ ? sum_ms_ / static_cast<double>(count_) : 0; }
    double mean_cpu_ms() const { return count_ ? sum_cpu_ms_ / static_cast<double>(count_) : 0; }
    double percentile_ms(double p) const;  // p in 0..1; the upper edge of the bin it falls in
    double max_ms() const { return max_ms_; }

    // The overlay's figures, refreshed twice a second.
    void add_recent(double ms, double now_s);
    const std::string& overlay() const { return overlay_; }

private:
    std::array<uint32_t, k_bins> bins_{};
    uint64_t count_ = 0;
    double sum_ms_ = 0;
    double sum_cpu_ms_ = 0;
    double max_ms_ = 0;
    double recent_start_ = -1, recent_sum_ = 0, recent_max_ = 0;
    int recent_n_ = 0;
    std::string overlay_;
};

// Processor time of the calling thread alone, in milliseconds (the frame thread's own work,
// whatever the software renderer's threads or the rest of the machine are doing).
double thread_cpu_ms();

// One line per frame for finding out what the slow frames do (RIDGEBACK_FRAME_TRACE=FILE):
// where the frame's wall time went and what it drew. Room is kept for the whole run up
// front, so tracing does not allocate while playing.
struct FrameSample {
    float wall_ms = 0, cpu_ms = 0;            // the frame, and the process's processor time in it
    float swap_ms = 0, step_ms = 0, view_ms = 0, ui_ms = 0;  // wall time of each part
    float view_cpu_ms = 0;                    // the frame thread's processor time in the 3D view
    uint32_t draw_calls = 0, triangles = 0, ui_vertices = 0;
    uint16_t point_lights = 0, particles = 0, decals = 0;
    float overlay = 0;                        // share of the window covered by full-view tints
};

class FrameTrace {
public:
    explicit FrameTrace(size_t room) { samples_.reserve(room); }
    void add(const FrameSample& s) {
        if (samples_.size() < samples_.capacity()) samples_.push_back(s);
    }
    // Writes a header line and a line per frame; false when the file cannot be written.
    bool write(const std::string& file) const;

private:
    std::vector<FrameSample> samples_;
};

}  // namespace rb::desktop
