/*
 * Wraps a run's frame loop with input recording, replay and state hashing. begin() settles the
 * mode: a replay file wins over a record file, and with neither only hashing can be on. frame()
 * then passes the frame time through Journal as that mode asks, and after_frame() prints the
 * periodic hashes. end() closes what begin() opened; the destructor calls it too, so a run that
 * returns early still closes its recording.
 */
#include "app/RunJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "app/StateHash.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "kits/ads/Ads.h"

#ifndef RB_BUILD_ID
// Two builds without an id both carry this one, compare equal in begin() and so give no warning.
#define RB_BUILD_ID "unknown"
#endif

namespace rb {

namespace {
constexpr uint64_t k_hash_every = 600;
}

std::string RunJournal::build_id() { return RB_BUILD_ID; }

RunJournal::RunJournal(Program& p, const Options& o) : p_(p), o_(o) {}

RunJournal::~RunJournal() { end(); }

int RunJournal::begin(const std::string& run, bool interactive_ads) {
    // The content's hash (every file read) only where a recording carries it.
    const auto content_hash = [&] { return hex64(hash_folder(p_.content().dir().string())); };
    if (!o_.replay.empty()) {
        Recording r;
        std::string error;
        if (!load_recording(o_.replay, r, error)) {
            std::fprintf(stderr, "ridgeback: %s\n", error.c_str());
            return 2;
        }
        const std::string content = content_hash();
        // Checked before the generator and the store are touched, so a refused recording leaves
        // both as they were.
        if (r.content != content) {
            std::fprintf(stderr,
                         "ridgeback: %s was recorded with other content (content hash %s, this content %s); it "
                         "cannot be replayed\n",
                         o_.replay.c_str(), r.content.c_str(), content.c_str());
            return 2;
        }
        if (r.build != build_id())
            log_warn("the replay was recorded by build " + r.build + ", this is build " + build_id() +
                        "; it may not play the same");
        Random::seed(r.seed);
        PrefsStore& prefs = p_.prefs();
        // Keys the recording does not list must not survive into the replay.
        prefs.clear();
        for (auto& e : r.prefs) {
            if (e.text) prefs.set_string(e.key, e.sval);
            else prefs.set_int(e.key, e.ival);
        }
        TestAds::set_interactive(r.interactive_ads);
        recorded_run_ = r.run;
        log_info("replaying " + o_.replay + " (" + std::to_string(r.frames.size()) + " frames" +
                 (r.run.empty() ? "" : ", " + r.run) + ")");
        // r is moved away here, so its run name and frame count are read above.
        Journal::start_replay(std::move(r));
        replaying_ = true;
    } else if (!o_.record.empty()) {
        Recording h;
        h.seed = o_.seed.value_or(Random::k_default_seed);
        Random::seed(h.seed);
        h.build = build_id();
        h.content = content_hash();
        h.run = run;
        h.interactive_ads = interactive_ads;
        // Keeps whether each value is text, by which a replay picks set_string or set_int.
        for (auto& e : p_.prefs().entries()) h.prefs.push_back({e.key, e.text, e.ival, e.sval});
        std::string error;
        if (!Journal::start_recording(o_.record, h, error)) {
            std::fprintf(stderr, "ridgeback: %s\n", error.c_str());
            return 2;
        }
        recording_ = true;
    }
    // The engine outlives this: the hook holds only a flag that end() clears.
    if (o_.hash) Engine::get().on_scene_change.push_back([this, live = std::weak_ptr<bool>(live_)] {
        // An expired flag means this object is gone, so it is tested before anything reaches
        // through this.
        if (!live.expired() && *live.lock() && Engine::get().scene()) hash("scene end");
    });
    return 0;
}

bool RunJournal::frame(double& dt) {
    if (replaying_) return Journal::begin_frame_replay(dt);
    if (recording_) Journal::begin_frame_record(dt);
    return true;
}

void RunJournal::after_frame() {
    // Read once per process. With RB_HASH_EVERY=60 a line comes at frame counts 60, 120 and 180;
    // zero or a word that is no number gives 0, which is raised to 1 below and hashes each frame.
    static const uint64_t every = std::getenv("RB_HASH_EVERY") ? std::strtoull(std::getenv("RB_HASH_EVERY"), nullptr, 10) : k_hash_every;
    if (o_.hash && Time::frame_count() % std::max<uint64_t>(every, 1) == 0) hash("");
}

void RunJournal::end() {
    // An explicit call is followed by the destructor's, which must not print or close twice.
    if (ended_) return;
    ended_ = true;
    *live_ = false;
    if (o_.hash) hash("end");
    if (recording_ || replaying_) Journal::stop();
    if (recording_) log_info("recording written to " + o_.record);
}

void RunJournal::hash(const std::string& when) {
    std::printf("%s\n", state_hash_line(&p_.prefs(), when).c_str());
    std::fflush(stdout);
}

}  // namespace rb
