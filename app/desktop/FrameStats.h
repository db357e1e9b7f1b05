// Frame times: a fixed histogram (no allocation while playing) for the run's mean and 99th
// percentile, and a short window for the on-screen overlay.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

}  // namespace rb::desktop
