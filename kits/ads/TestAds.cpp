/*
 * Plays test ads without a real provider. A show request becomes a queued step with a due frame,
 * and the pump at the end of a frame runs the steps that are due and keeps the others. A scripted
 * or non-interactive ad starts and ends within one step; otherwise it stays in `showing` until
 * finish_showing() queues its end. Callbacks go out through deliver(), which drops those whose
 * owner or scene is gone. Everything shares the one AdsState.
 */
#include <algorithm>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "kits/ads/TestProvider.h"
#include "kits/touch/Journal.h"

namespace rb {

namespace ads {

AdsState& state() {
    // Never destroyed: components may still ask for ads while the last scene ends at exit.
    static AdsState* s = new AdsState;
    return *s;
}

Ticket ticket_for(Id owner) { return {owner, state().scene_serial}; }

std::pair<AdAnswer, bool> take_answer() {
    auto& script = state().script;
    // The false matters as much as the answer: an unscripted show may be left on screen for the
    // overlay, a scripted one may not.
    if (script.empty()) return {AdAnswer::complete, false};
    AdAnswer a = script.front();
    script.pop_front();
    return {a, true};
}

void schedule(std::function<bool()> run) {
    AdsState& s = state();
    // With the default delay of 3, a step queued at frame 100 is due at frame 103.
    s.pending.push_back({Time::frame_count() + static_cast<uint64_t>(s.delay), std::move(run)});
}

void deliver(const Ticket& t, const char* what, const std::function<void()>& f) {
    if (!f) return;
    Component* owner = nullptr;
    // An owned ticket is judged by its component alone; the scene number counts only when there is
    // no owner.
    if (t.owner) {
        owner = resolve_component(t.owner);
        if (!owner) return;
    } else if (t.scene != state().scene_serial) {
        return;
    }
    try {
        f();
    } catch (const std::exception& e) {
        Scene::report_error(owner, what, e);
    }
}

namespace {

constexpr const char* k_show_failed = "test ads: the ad could not be shown";

void show_started(const Showing& s) {
    if (s.what.format == AdFormat::network_video)
        deliver(s.ticket, "ad show started", [&] {
            if (s.network.started) s.network.started(s.what.unit);
        });
}

void show_ended(const Showing& s, bool watched) {
    switch (s.what.format) {
        case AdFormat::network_video:
            deliver(s.ticket, "ad show complete", [&] {
                if (s.network.complete)
                    s.network.complete(s.what.unit, watched ? AdCompletion::completed : AdCompletion::skipped);
            });
            break;
        case AdFormat::rewarded_video:
            deliver(s.ticket, "rewarded video done", [&] {
                if (s.rewarded_done) s.rewarded_done(watched);
            });
            break;
        case AdFormat::interstitial: deliver(s.ticket, "interstitial done", s.interstitial_done); break;
    }
}

void show_failed(const Showing& s) {
    switch (s.what.format) {
        case AdFormat::network_video:
            deliver(s.ticket, "ad show failed", [&] {
                if (s.network.failed) s.network.failed(s.what.unit, AdError::show_error, k_show_failed);
            });
            break;
        // The mediation package reports no failures: an unwatched video pays nothing and a
        // missing interstitial simply was not there.
        case AdFormat::rewarded_video:
            deliver(s.ticket, "rewarded video done", [&] {
                if (s.rewarded_done) s.rewarded_done(false);
            });
            break;
        case AdFormat::interstitial: deliver(s.ticket, "interstitial done", s.interstitial_done); break;
    }
}

}  // namespace

void submit_show(Showing s, AdAnswer answer, bool scripted) {
    schedule([s = std::move(s), answer, scripted]() mutable {
        AdsState& st = state();
        // Returning false keeps the step queued, so it tries again at each pump. The check comes
        // before the answer is looked at, so a scripted failure waits its turn too.
        if (st.screen_busy) return false;  // one full-screen ad at a time
        if (answer == AdAnswer::fail) {
            show_failed(s);
            return true;
        }
        show_started(s);
        if (st.interactive && !scripted) {
            // Stays set after `showing` is emptied, until the queued end runs, so no other ad can
            // slip in between.
            st.screen_busy = true;
            st.showing = std::move(s);
            return true;
        }
        show_ended(s, answer == AdAnswer::complete);
        return true;
    });
}

AdsSystem& ads_system() {
    static AdsSystem* sys = new AdsSystem;
    return *sys;
}

}  // namespace ads

using ads::state;

bool parse_ad_answer(std::string_view word, AdAnswer& out) {
    if (word == "complete") out = AdAnswer::complete;
    else if (word == "skip") out = AdAnswer::skip;
    else if (word == "fail") out = AdAnswer::fail;
    else return false;
    return true;
}

const char* ad_error_name(AdError e) {
    switch (e) {
        case AdError::internal_error: return "INTERNAL_ERROR";
        case AdError::invalid_argument: return "INVALID_ARGUMENT";
        case AdError::not_initialized: return "NOT_INITIALIZED";
        case AdError::no_fill: return "NO_FILL";
        case AdError::not_ready: return "NOT_READY";
        case AdError::timeout: return "TIMEOUT";
        case AdError::show_error: return "SHOW_ERROR";
    }
    return "UNKNOWN";
}

void TestAds::next(AdAnswer a) { state().script.push_back(a); }

// At least one frame, so an answer never arrives at the end of the frame that asked: 0 is stored
// as 1.
void TestAds::set_delay_frames(int frames) { state().delay = std::max(1, frames); }

void TestAds::pump() {
    ads::AdsState& s = state();
    if (s.pumping) return;  // a callback that pumps would deliver inside another callback
    s.pumping = true;
    const uint64_t epoch = s.epoch;
    const uint64_t now = Time::frame_count();
    // The queue is emptied before any step runs, because callbacks may add to `pending` during the
    // loop.
    auto batch = std::move(s.pending);
    s.pending.clear();
    std::vector<ads::Step> waiting;
    for (auto& step : batch) {
        // A step that is not yet due is kept without being run; one that ran and returned false is
        // kept as well. Both hold their place in the order.
        if (step.due > now || !step.run()) waiting.push_back(std::move(step));
        // The early return may leave `pumping` alone, since reset() has already replaced the whole
        // state, that flag included.
        if (s.epoch != epoch) return;  // reset by a callback: nothing here is ours any more
    }
    // Requests made by the callbacks above queue behind those that were already waiting.
    waiting.insert(waiting.end(), std::make_move_iterator(s.pending.begin()), std::make_move_iterator(s.pending.end()));
    s.pending = std::move(waiting);
    s.pumping = false;
}

// An ad on screen counts as one, as its end is not a queued step yet.
size_t TestAds::pending() { return state().pending.size() + (state().showing ? 1 : 0); }

void TestAds::set_interactive(bool on) { state().interactive = on; }

std::optional<AdOnScreen> TestAds::on_screen() {
    if (!state().showing) return std::nullopt;
    return state().showing->what;
}

void TestAds::finish_showing(bool watched) {
    auto& showing = state().showing;
    if (!showing || !Journal::allow_outside()) return;
    // The watched flag travels in the event's flags, where the replay's applier reads it back.
    Journal::note(JournalEvent::make(JournalEvent::ad_finish, {}, 0, 0, watched ? 1 : 0));
    ads::Showing s = std::move(*showing);
    // Emptied at once, so a second call before the end is delivered does nothing.
    showing.reset();
    ads::schedule([s = std::move(s), watched] {
        // Cleared outside deliver(), so the screen is freed even if the ad's owner is gone, and
        // before the callbacks run.
        state().screen_busy = false;
        ads::show_ended(s, watched);
        return true;
    });
}

void TestAds::click_showing() {
    auto& showing = state().showing;
    if (!showing || showing->what.format != AdFormat::network_video || !Journal::allow_outside()) return;
    Journal::note(JournalEvent::make(JournalEvent::ad_click));
    // Copies what it needs, because the ad may be finished and `showing` emptied before the click
    // is delivered.
    ads::schedule([unit = showing->what.unit, t = showing->ticket, l = showing->network] {
        ads::deliver(t, "ad clicked", [&] {
            if (l.clicked) l.clicked(unit);
        });
        return true;
    });
}

void TestAds::reset() {
    ads::AdsState& s = state();
    // Read before the state is overwritten; the epoch is the one value that must survive, or a
    // running pump would not notice the reset.
    uint64_t epoch = s.epoch + 1;
    s = ads::AdsState{};
    s.epoch = epoch;
}

}  // namespace rb
