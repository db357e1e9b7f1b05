// Ten completed videos unlock every gun: "gun2" ... "gun6", then the loadout keys
// "weapon_1" ... "weapon_6".
// The rest is the shared offer (RewardOffer.h).
//
// Scene-set: _showAdButton, reward_10W (the counter), unlock10wpass (the confirmation panel, whose
// button calls Okunlockall); optionally _androidAdUnitId, _iOsAdUnitId.
#pragma once

#include "game/ads/RewardOffer.h"

namespace game {

class kavelreward10w : public RewardOffer {
public:
    rb::CompRef<rb::Text> reward_10W;
    rb::ObjectRef unlock10wpass;

    kavelreward10w();
    void ShowAd10w() { show_ad(); }

    static void describe(rb::ClassBuilder<kavelreward10w>& c);

protected:
    rb::CompRef<rb::Text>& counter_text() override { return reward_10W; }
    rb::ObjectRef& confirmation_panel() override { return unlock10wpass; }
};

}  // namespace game
