/*
 * Takes a rewarded-video offer from loading an ad to granting its unlocks. start() requests an ad,
 * a successful load binds the button, a press shows the video, and a completed show adds one to a
 * counter in Prefs and requests the next ad. The completion callback grants nothing itself:
 * update() polls the counter, displays it and, once the threshold is reached, resets it and calls
 * unlockall(). The two halves share only that Prefs key.
 */
#include "game/ads/RewardOffer.h"

#include <charconv>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Coins.h"
#include "game/data/Keys.h"
#include "kits/loading/SceneLoading.h"

namespace game {

using rb::Prefs;

namespace {

constexpr int32_t k_all_levels = 21;

// A setting that is present but empty counts as absent and gives the fallback.
std::string setting_or(const char* key, const char* fallback) {
    std::string v = rb::Platform::setting(key);
    return v.empty() ? std::string(fallback) : v;
}

std::string error_line(const char* what, const std::string& unit, rb::AdError error, const std::string& message) {
    return what + unit + ": " + rb::ad_error_name(error) + " - " + message;
}

}  // namespace

RewardOffer::RewardOffer(Terms terms)
    : _androidAdUnitId(setting_or("ads.rewarded_android", "Rewarded_Android")),
      _iOsAdUnitId(setting_or("ads.rewarded_ios", "Rewarded_iOS")),
      terms_(terms) {}

void RewardOffer::awake() {
    // Chosen here and not in the constructor, so that identifiers the scene sets on the two fields
    // take effect. It must be done before start(), which loads this unit.
    _adUnitId = rb::Platform::is_ios() ? _iOsAdUnitId : _androidAdUnitId;
    _showAdButton->interactable = true;
}

void RewardOffer::start() { LoadAd(); }

void RewardOffer::LoadAd() {
    rb::log_info("Loading Ad: " + _adUnitId);
    rb::AdLoadListener l;
    // The callbacks hold a bare `this`, so they may run only while the offer lives; the id()
    // passed to load tells the network whose they are.
    l.loaded = [this](const std::string& unit) { ad_loaded(unit); };
    l.failed = [this](const std::string& unit, rb::AdError e, const std::string& m) { ad_failed_to_load(unit, e, m); };
    rb::AdNetwork::load(_adUnitId, std::move(l), id());
}

void RewardOffer::show_ad() {
    rb::AdShowListener l;
    l.started = [this](const std::string& unit) { show_started(unit); };
    l.clicked = [this](const std::string& unit) { show_clicked(unit); };
    l.complete = [this](const std::string& unit, rb::AdCompletion s) { show_complete(unit, s); };
    l.failed = [this](const std::string& unit, rb::AdError e, const std::string& m) { show_failed(unit, e, m); };
    rb::AdNetwork::show(_adUnitId, std::move(l), id());
}

void RewardOffer::ad_loaded(const std::string& unit) {
    rb::log_info("Ad Loaded: " + unit);
    if (unit != _adUnitId) return;
    rb::Button& button = *_showAdButton;
    // Resolved at each press: a listener must never reach an offer that has gone.
    button.on_click.add_listener([self = id()] {
        if (auto* offer = dynamic_cast<RewardOffer*>(rb::resolve_component(self))) offer->show_ad();
    });
    button.interactable = true;
}

void RewardOffer::ad_failed_to_load(const std::string& unit, rb::AdError error, const std::string& message) {
    rb::log_warn(error_line("Error loading Ad Unit ", unit, error, message));
}

void RewardOffer::show_complete(const std::string& unit, rb::AdCompletion state) {
    // Other completion states leave the counter alone, as do answers for another unit.
    if (unit != _adUnitId || state != rb::AdCompletion::completed) return;
    rb::log_info("Kavel Ads Rewarded Ad Completed");
    Prefs::SetInt(terms_.counter_key, saturating_add(Prefs::GetInt(terms_.counter_key, 0), 1));
    LoadAd();
}

void RewardOffer::show_failed(const std::string& unit, rb::AdError error, const std::string& message) {
    rb::log_warn(error_line("Error showing Ad Unit ", unit, error, message));
}

void RewardOffer::update() {
    const int32_t count = Prefs::GetInt(terms_.counter_key, 0);
    char buf[16];
    // The longest int32_t, -2147483648, takes 11 characters, so 16 always suffice and ec needs no
    // check. to_chars writes no terminator, hence the view built from the length.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, count);
    std::string_view shown(buf, static_cast<size_t>(end - buf));
    std::string& text = counter_text()->text;
    // The label is written only when the number changes, within the storage Text reserves.
    if (text != shown) text.assign(shown);
    // At or past the threshold, not only at it: one press can complete several videos
    // between two frames (every load binds one more listener), and a counter that jumped
    // over the threshold would never grant.
    if (count >= terms_.threshold) {
        // Reset before unlockall(), whose Save comes after both the zero and the grants. A surplus
        // is dropped: 11 at a threshold of 10 becomes 0, not 1. The label shows the zero from the
        // next update.
        Prefs::SetInt(terms_.counter_key, 0);
        unlockall();
    }
}

void RewardOffer::unlockall() {
    confirmation_panel()->set_active(true);
    if (terms_.unlocks_guns) {
        // Gun keys start at 2 and weapon keys at 1, so six guns make five gun keys and six weapon
        // keys.
        for (int k = 2; k <= keys::gun_count; ++k) Prefs::SetInt(keys::gun_key(k), 1);
        for (int k = 1; k <= keys::gun_count; ++k) Prefs::SetInt(keys::weapon_key(k), 1);
    }
    if (terms_.unlocks_levels) Prefs::SetInt(keys::Unlock_Level, k_all_levels);
    Prefs::Save();
    rb::log_info("allunlocked");
}

void RewardOffer::Okunlockall() {
    confirmation_panel()->set_active(false);
    // Afresh, so that level selection and the store read the new keys.
    rb::SceneLoading::load_level("Main_Menu", false, "LoadScreen");
}

void RewardOffer::on_destroy() {
    // Removes the listeners that successive loads have added; the button may already be gone,
    // hence the test.
    if (rb::Button* b = _showAdButton.get()) b->on_click.remove_all_listeners();
}

}  // namespace game
