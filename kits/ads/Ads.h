// Ads: the mediation package (banners, interstitials, rewarded videos) and the ad-network SDK
// (initialise, load and show ad units with listeners). Both run on test providers: nothing is
// sent anywhere. Callbacks are always delivered on the main thread at a later frame boundary,
// never from inside the call that caused them, and never to a listener that has gone.
//
// Who a callback belongs to: calls that take an `owner` (a component's id) drop the
// callbacks once that component is gone; calls without one (or with an empty id) tie them to
// the scene that was active when the request was made, and drop them once it has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Id.h"

namespace rb {

enum class BannerPosition { top, bottom };
enum class BannerType { smart, standard };

class AdMediation {
public:
    static void initialize();  // the first request of a run takes effect; later ones do nothing
    static bool initialized();
    static void show_banner(BannerPosition pos, BannerType type);
    static void hide_banner();
    static bool banner_visible();
    static BannerPosition banner_position();
    static BannerType banner_type();
    static void show_interstitial(std::function<void()> done = {});
    static void show_interstitial(std::function<void()> done, Id owner);
    static void show_rewarded_video(std::function<void(bool watched)> done);
    static void show_rewarded_video(std::function<void(bool watched)> done, Id owner);
    // Every request in order, e.g. "initialize", "show_banner bottom smart", "hide_banner",
    // "show_interstitial", "show_rewarded_video" (tests and scenarios).
    static const std::vector<std::string>& requests();
};

enum class AdCompletion { completed, skipped, unknown };
enum class AdError { internal_error, invalid_argument, not_initialized, no_fill, not_ready, timeout, show_error };
const char* ad_error_name(AdError e);  // the name written to logs

struct AdInitListener {
    std::function<void()> complete;
    std::function<void(AdError, const std::string& message)> failed;
};
struct AdLoadListener {
    std::function<void(const std::string& unit)> loaded;
    std::function<void(const std::string& unit, AdError, const std::string& message)> failed;
};
struct AdShowListener {
    std::function<void(const std::string& unit)> started;
    std::function<void(const std::string& unit)> clicked;
    std::function<void(const std::string& unit, AdCompletion)> complete;
    std::function<void(const std::string& unit, AdError, const std::string& message)> failed;
};

class AdNetwork {
public:
    // `owner` is the component the listener belongs to: when it is gone, its callbacks are
    // dropped.
    static void initialize(const std::string& game_id, bool test_mode, bool per_placement, AdInitListener l, Id owner);
    static bool initialized();
    static void load(const std::string& unit, AdLoadListener l, Id owner);
    static void show(const std::string& unit, AdShowListener l, Id owner);
    // Every request in order: "initialize GAME_ID", "load UNIT", "show UNIT".
    static const std::vector<std::string>& requests();
};

// How the test providers answer the next request (the scenario command `ad next`).
// Every request that is answered by a callback (network initialise, load and show; mediation
// interstitial and rewarded video) takes the next scripted answer, in order; with none
// scripted it completes. `skip` ends a video early (not watched); for a request that cannot
// be skipped (initialise, load, interstitial) it means the same as complete. `fail` reports
// an error (a video pays nothing, an interstitial shows nothing).
enum class AdAnswer { complete, skip, fail };
bool parse_ad_answer(std::string_view word, AdAnswer& out);  // "complete", "skip", "fail"

// A full-screen test ad being shown, for the desktop program to draw over the game.
enum class AdFormat { interstitial, rewarded_video, network_video };
struct AdOnScreen {
    AdFormat format = AdFormat::interstitial;
    std::string unit;  // the ad unit of a network video; empty otherwise
};

class TestAds {
public:
    static void next(AdAnswer a);
    static void set_delay_frames(int frames);  // default 3, at least 1
    // Delivers callbacks that are due; called at the frame boundary (a System does it).
    static void pump();
    static size_t pending();  // requests and callbacks not yet delivered (tests)

    // Headless (the default) a shown ad ends at once with its answer. When the desktop
    // program draws test ads itself it turns this on: an unscripted ad then stays on screen
    // until the overlay ends it, one at a time.
    static void set_interactive(bool on);
    static std::optional<AdOnScreen> on_screen();
    // The overlay's buttons; the callbacks follow at the next frame boundary.
    static void finish_showing(bool watched);
    static void click_showing();

    static void reset();
};

}  // namespace rb
