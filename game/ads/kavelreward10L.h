// Ten completed videos unlock every story level ("Unlock_Level" = 21).
// The rest is the shared offer (RewardOffer.h).
//
// Scene-set: _showAdButton, reward_10L (the counter), unlock10Lpass (the confirmation panel, whose
// button calls Okunlockall); optionally _androidAdUnitId, _iOsAdUnitId.
#pragma once

#include "game/ads/RewardOffer.h"

namespace game {

class kavelreward10L : public RewardOffer {
public:
    rb::CompRef<rb::Text> reward_10L;
    rb::ObjectRef unlock10Lpass;

    kavelreward10L();
    void ShowAd10L() { show_ad(); }

    static void describe(rb::ClassBuilder<kavelreward10L>& c);

protected:
    rb::CompRef<rb::Text>& counter_text() override { return reward_10L; }
    rb::ObjectRef& confirmation_panel() override { return unlock10Lpass; }
};

}  // namespace game
