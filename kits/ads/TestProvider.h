// The test providers behind both ad packages: scripted answers, delivered at a later frame
// boundary. Internal to the ads kit.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "kits/ads/Ads.h"

namespace rb::ads {

// Whose callbacks these are: a component, or else the scene of the request.
struct Ticket {
    Id owner;
    uint64_t scene = 0;
};

// A request in flight. `run` answers it when due; it returns false to wait for a later
// boundary (a video while another is on screen).
struct Step {
    uint64_t due = 0;
    std::function<bool()> run;
};

// A video or interstitial on screen, waiting for the overlay to end it.
struct Showing {
    AdOnScreen what;
    Ticket ticket;
    AdShowListener network;
    std::function<void()> interstitial_done;
    std::function<void(bool)> rewarded_done;
};

struct AdsState {
    // Mediation
    bool mediation_initialized = false;
    bool banner_visible = false;
    BannerPosition banner_position = BannerPosition::bottom;
    BannerType banner_type = BannerType::smart;
    std::vector<std::string> mediation_requests;
    // Network
    bool network_initialized = false;
    std::vector<std::string> network_requests;
    // Provider
    std::deque<AdAnswer> script;
    int delay = 3;
    bool interactive = false;
    std::vector<Step> pending;
    std::optional<Showing> showing;
    // From going on screen until its end has been delivered: the next ad waits for that.
    bool screen_busy = false;
    uint64_t scene_serial = 0;
    uint64_t epoch = 0;  // bumped by reset(), so a pump in progress stops
    bool pumping = false;
};

AdsState& state();

Ticket ticket_for(Id owner);
// The next scripted answer (complete when none is scripted), and whether one was scripted.
std::pair<AdAnswer, bool> take_answer();
// Queues `run` for the frame boundary `delay` frames from now.
void schedule(std::function<bool()> run);
// Calls `f` unless the ticket's owner is gone; an exception in it is logged, not thrown.
void deliver(const Ticket& t, const char* what, const std::function<void()>& f);

// A video or interstitial: shown and answered (or put on screen for the overlay).
void submit_show(Showing s, AdAnswer answer, bool scripted);

// The frame hook (registered by install_ads_kit).
class AdsSystem : public System {
public:
    void end_frame() override { TestAds::pump(); }
    void scene_started(Scene& /*scene*/) override { ++state().scene_serial; }
};
AdsSystem& ads_system();

}  // namespace rb::ads
