/*
 * Takes the game's ad requests and answers them from the test providers. Each request is first
 * written to a log in the shared state(). Banner calls and the mediation's initialise then take
 * effect at once and use up no scripted answer. The others take a ticket for the owner and the
 * next answer: shows pass both to ads::submit_show, while network initialise and load queue a
 * closure with ads::schedule that delivers the result later.
 */
#include "kits/ads/Ads.h"

#include "engine/core/Log.h"
#include "kits/ads/TestProvider.h"

namespace rb {

using ads::state;

// ---------------------------------------------------------------------------------------
// Mediation

namespace {

// These words become part of the request log, so changing one changes what requests() returns.
const char* position_name(BannerPosition p) { return p == BannerPosition::top ? "top" : "bottom"; }
const char* type_name(BannerType t) { return t == BannerType::smart ? "smart" : "standard"; }

}  // namespace

void AdMediation::initialize() {
    // Logged before the early return, so repeated calls still appear in requests() although only
    // the first has an effect.
    state().mediation_requests.push_back("initialize");
    if (state().mediation_initialized) return;
    state().mediation_initialized = true;
    log_info("ad mediation ready: test providers, nothing is sent anywhere");
}

bool AdMediation::initialized() { return state().mediation_initialized; }

void AdMediation::show_banner(BannerPosition pos, BannerType type) {
    auto& s = state();
    // The log entry reads, for example, "show_banner bottom smart". A second call while a banner
    // is up simply replaces its position and type.
    s.mediation_requests.push_back(std::string("show_banner ") + position_name(pos) + " " + type_name(type));
    // A test banner is always available.
    s.banner_visible = true;
    s.banner_position = pos;
    s.banner_type = type;
}

void AdMediation::hide_banner() {
    state().mediation_requests.push_back("hide_banner");
    // Position and type keep their last values, so banner_position() and banner_type() say nothing
    // about whether a banner is up.
    state().banner_visible = false;
}

bool AdMediation::banner_visible() { return state().banner_visible; }
BannerPosition AdMediation::banner_position() { return state().banner_position; }
BannerType AdMediation::banner_type() { return state().banner_type; }

void AdMediation::show_interstitial(std::function<void()> done) { show_interstitial(std::move(done), Id{}); }

void AdMediation::show_interstitial(std::function<void()> done, Id owner) {
    state().mediation_requests.push_back("show_interstitial");
    ads::Showing s;
    s.what.format = AdFormat::interstitial;
    // The ticket is taken at the request, so that a callback without an owner is tied to the scene
    // active now and not to the one active on delivery.
    s.ticket = ads::ticket_for(owner);
    s.interstitial_done = std::move(done);
    // Taking the answer now hands scripted answers out in request order, whenever the ads end. The
    // scripted flag is passed along because an interactive run keeps only unscripted ads on
    // screen.
    auto [answer, scripted] = ads::take_answer();
    ads::submit_show(std::move(s), answer, scripted);
}

void AdMediation::show_rewarded_video(std::function<void(bool watched)> done) {
    show_rewarded_video(std::move(done), Id{});
}

void AdMediation::show_rewarded_video(std::function<void(bool watched)> done, Id owner) {
    state().mediation_requests.push_back("show_rewarded_video");
    ads::Showing s;
    s.what.format = AdFormat::rewarded_video;
    s.ticket = ads::ticket_for(owner);
    // Unlike an interstitial's callback, this one receives whether the video was watched.
    s.rewarded_done = std::move(done);
    auto [answer, scripted] = ads::take_answer();
    ads::submit_show(std::move(s), answer, scripted);
}

const std::vector<std::string>& AdMediation::requests() { return state().mediation_requests; }

// ---------------------------------------------------------------------------------------
// Network

// The test provider serves test ads whatever the modes ask for: nothing leaves the machine.
void AdNetwork::initialize(const std::string& game_id, bool /*test_mode*/, bool /*per_placement*/,
                           AdInitListener l, Id owner) {
    state().network_requests.push_back("initialize " + game_id);
    auto t = ads::ticket_for(owner);
    auto answer = ads::take_answer().first;
    // The closure runs after this call has returned, so it holds its own listener, ticket and
    // answer.
    ads::schedule([l = std::move(l), t, answer] {
        if (answer == AdAnswer::fail) {
            ads::deliver(t, "ad initialization failed", [&] {
                if (l.failed) l.failed(AdError::internal_error, "test ads: initialization failed");
            });
            return true;
        }
        // Set before the delivery and outside it: the listener already sees initialized() as true,
        // and the flag is set even if the owner has gone and its callback is dropped. A failed
        // answer leaves the flag as it was.
        state().network_initialized = true;
        ads::deliver(t, "ad initialization complete", l.complete);
        return true;
    });
}

bool AdNetwork::initialized() { return state().network_initialized; }

void AdNetwork::load(const std::string& unit, AdLoadListener l, Id owner) {
    state().network_requests.push_back("load " + unit);
    auto t = ads::ticket_for(owner);
    auto answer = ads::take_answer().first;
    ads::schedule([unit, l = std::move(l), t, answer] {
        // Only fail is tested, so skip loads the unit just as complete does.
        if (answer == AdAnswer::fail)
            ads::deliver(t, "ad load failed", [&] {
                if (l.failed) l.failed(unit, AdError::no_fill, "test ads: no ad to fill " + unit);
            });
        else
            ads::deliver(t, "ad loaded", [&] {
                if (l.loaded) l.loaded(unit);
            });
        return true;
    });
}

void AdNetwork::show(const std::string& unit, AdShowListener l, Id owner) {
    state().network_requests.push_back("show " + unit);
    ads::Showing s;
    // The unit name travels with the show, as the on-screen ad and the listener's callbacks both
    // report it.
    s.what = {AdFormat::network_video, unit};
    s.ticket = ads::ticket_for(owner);
    s.network = std::move(l);
    auto [answer, scripted] = ads::take_answer();
    ads::submit_show(std::move(s), answer, scripted);
}

const std::vector<std::string>& AdNetwork::requests() { return state().network_requests; }

}  // namespace rb
