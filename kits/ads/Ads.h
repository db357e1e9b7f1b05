// Ads: the mediation package (banners, interstitials, rewarded videos) and the ad-network SDK
// (initialise, load and show ad units with listeners). Both run on test providers: nothing is
// sent anywhere. Callbacks are always delivered on the main thread at a later frame boundary,
// never from inside the call that caused them, and never to a listener that has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Handle.h"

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
    static void show_interstitial(std::function<void()> done = {});
    static void show_rewarded_video(std::function<void(bool watched)> done);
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
};

// How the test providers answer the next request (the scenario command `ad next`).
enum class AdAnswer { complete, skip, fail };
class TestAds {
public:
    static void next(AdAnswer a);
    static void set_delay_frames(int frames);  // default: a few frames
    // Delivers callbacks that are due; called at the frame boundary (a System does it).
    static void pump();
    static void reset();
};

}  // namespace rb
