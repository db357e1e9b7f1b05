/*
 * Starts the ad network with the running platform's game identifier and logs the outcome. The
 * constructor fills the fields from build settings; InitializeAds(), exposed as an operation,
 * later picks the identifier and sends the request, and the listener's two answers only write to
 * the log.
 */
#include "game/ads/kavelsdk.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace game {

kavelsdk::kavelsdk()
    : _androidGameId(rb::Platform::setting("ads.android_game_id")),
      _iOsGameId(rb::Platform::setting("ads.ios_game_id")) {
    const std::string test = rb::Platform::setting("ads.test_mode", "true");
    // Only the exact words count: "False" or "0" draws the warning and leaves _testMode at its
    // default.
    if (test == "false") _testMode = false;
    else if (test != "true")
        rb::log_warn("settings: ads.test_mode: expected true or false, got \"" + test + "\"; asking for test ads");
}

void kavelsdk::InitializeAds() {
    const bool ios = rb::Platform::is_ios();
    // Picked at the call, so identifiers set on the fields after construction are used.
    _gameId = ios ? _iOsGameId : _androidGameId;
    if (_gameId.empty())
        rb::log_warn(std::string("kavelsdk: no ad-network game identifier for ") + (ios ? "iOS" : "Android") +
                     " (build setting " + (ios ? "ads.ios_game_id" : "ads.android_game_id") + ")");
    rb::AdInitListener l;
    l.complete = [this] { initialization_complete(); };
    l.failed = [this](rb::AdError e, const std::string& m) { initialization_failed(e, m); };
    // The listener captures `this`; id() tells the network which component it belongs to.
    rb::AdNetwork::initialize(_gameId, _testMode, _enablePerPlacementMode, std::move(l), id());
}

void kavelsdk::initialization_complete() { rb::log_info("Kavel Ads initialization complete."); }

void kavelsdk::initialization_failed(rb::AdError error, const std::string& message) {
    rb::log_warn(std::string("Kavel Ads Initialization Failed: ") + rb::ad_error_name(error) + " - " + message);
}

void kavelsdk::describe(rb::ClassBuilder<kavelsdk>& c) {
    c.field("_androidGameId", &kavelsdk::_androidGameId)
        .field("_iOsGameId", &kavelsdk::_iOsGameId)
        .field("_testMode", &kavelsdk::_testMode)
        .field("_enablePerPlacementMode", &kavelsdk::_enablePerPlacementMode)
        .field("_gameId", &kavelsdk::_gameId);
    c.op("InitializeAds", &kavelsdk::InitializeAds);
}

}  // namespace game
