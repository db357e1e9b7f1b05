// Survival played for a long stretch of game time, headless: a kill every three seconds, the
// arena restarted from the pause dialog now and then, resident memory sampled. No crash, no
// error in the log, and (outside the sanitizers, whose quarantine holds freed memory on
// purpose) resident memory flat once the first minutes are over.
//
// Five game minutes in the normal run; an hour with RB_LONG=1 (ctest -R LongRun).
#include <sstream>

#include "Harness.h"

namespace rb::test {
namespace {

struct Sample {
    long game_s;
    double mb;
};

std::vector<Sample> samples(const std::string& out) {
    std::vector<Sample> v;
    std::istringstream in(out);
    std::string word;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        Sample s{};
        if (l >> word && word == "rss" && l >> s.game_s >> s.mb) v.push_back(s);
    }
    return v;
}

void soak(int game_seconds, int restart_every, int sample_every, double allowed_growth_mb) {
    const RunResult r = run_program({driver_program(), "soak", "--game-seconds", std::to_string(game_seconds), "--kill-every",
                                     "3", "--restart-every", std::to_string(restart_every), "--sample-every",
                                     std::to_string(sample_every)},
                                    false, std::chrono::seconds(3600 * 3));
    ASSERT_TRUE(r.exited_ok()) << r.describe() << "\nstdout:\n" << r.out;
    const auto curve = samples(r.out);
    ASSERT_EQ(curve.size(), static_cast<size_t>(game_seconds / sample_every)) << r.out;
    std::string shown;
    for (const Sample& s : curve) shown += " " + std::to_string(s.game_s / 60) + "min:" + std::to_string(s.mb).substr(0, 5);
    std::printf("resident MB by game time:%s\n%s", shown.c_str(), r.out.substr(r.out.find("soak:")).c_str());
    EXPECT_TRUE(has_line(r.out, "soak: ", ", " + std::to_string(game_seconds / 3) + " kills, ")) << r.out;
    EXPECT_TRUE(has_line(r.out, "soak: ", " 0 errors")) << r.out;
    if (under_asan()) return;
    // From the second sample on: the first covers start-up and the first scene's caches.
    for (const Sample& s : curve)
        EXPECT_LE(s.mb - curve[std::min<size_t>(1, curve.size() - 1)].mb, allowed_growth_mb) << "at game second " << s.game_s;
}

TEST(Soak, FiveGameMinutesOfSurvival) { soak(300, 120, 30, 2.0); }

TEST(Soak, LongRunOneGameHourOfSurvival) {
    if (!long_runs_wanted()) GTEST_SKIP() << "the long form runs with RB_LONG=1";
    soak(3600, 300, 300, 4.0);
}

}  // namespace
}  // namespace rb::test
