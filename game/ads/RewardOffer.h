// What the three rewarded-video offers share: a button that shows a video of the ad network,
// a counter of completed videos in the player's store, and a grant once the counter reaches
// the offer's threshold. kavelreward10L, kavelreward10w and kavelreward40 (kavelreward.h)
// differ only in their key, threshold, what they grant, and the names the scene knows their
// fields by.
//
// Scene-set: _showAdButton, the counter text, the confirmation panel; _androidAdUnitId and
// _iOsAdUnitId start as the build settings ads.rewarded_android / ads.rewarded_ios
// ("Rewarded_Android" / "Rewarded_iOS" when absent) and the scene may override them.
//
// Every successful load binds one more click listener to the button, and they stay until the
// offer is destroyed: after two loads one press asks the network to show twice. Until the
// first load the button has no listener and a press does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Widgets.h"
#include "kits/ads/Ads.h"

namespace game {

class RewardOffer : public rb::Component {
public:
    rb::CompRef<rb::Button> _showAdButton;
    std::string _androidAdUnitId;
    std::string _iOsAdUnitId;
    std::string _adUnitId;

    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;

    void LoadAd();
    void unlockall();
    void Okunlockall();

    // The ad network's answers, delivered on the main thread while this offer lives.
    void ad_loaded(const std::string& unit);
    void ad_failed_to_load(const std::string& unit, rb::AdError error, const std::string& message);
    void show_started(const std::string& /*unit*/) {}
    void show_clicked(const std::string& /*unit*/) {}
    void show_complete(const std::string& unit, rb::AdCompletion state);
    void show_failed(const std::string& unit, rb::AdError error, const std::string& message);

    const char* counter_key() const { return terms_.counter_key; }
    int32_t threshold() const { return terms_.threshold; }

protected:
    struct Terms {
        const char* counter_key;
        int32_t threshold;
        bool unlocks_guns;    // "gun2" ... "gun6" and "weapon_1" ... "weapon_6"
        bool unlocks_levels;  // "Unlock_Level" = 21, after the guns
    };
    explicit RewardOffer(Terms terms);

    virtual rb::CompRef<rb::Text>& counter_text() = 0;
    virtual rb::ObjectRef& confirmation_panel() = 0;

    // What each offer's show handler does.
    void show_ad();

    // Lists the fields in the order every offer shares, then the offer's own names.
    template <class T>
    static void describe_offer(rb::ClassBuilder<T>& c, const char* text_name, rb::CompRef<rb::Text> T::*text,
                               const char* panel_name, rb::ObjectRef T::*panel, const char* show_name,
                               void (T::*show)()) {
        c.field("_showAdButton", &RewardOffer::_showAdButton)
            .field("_androidAdUnitId", &RewardOffer::_androidAdUnitId)
            .field("_iOsAdUnitId", &RewardOffer::_iOsAdUnitId)
            .field("_adUnitId", &RewardOffer::_adUnitId)
            .field(text_name, text)
            .field(panel_name, panel);
        c.op("LoadAd", &RewardOffer::LoadAd)
            .op(show_name, show)
            .op("unlockall", &RewardOffer::unlockall)
            .op("Okunlockall", &RewardOffer::Okunlockall);
    }

private:
    Terms terms_;
};

}  // namespace game
