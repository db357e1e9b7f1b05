// Forty completed videos unlock every gun and every story level: the gun and loadout keys,
// then "Unlock_Level" = 21.
// The rest is the shared offer (RewardOffer.h).
//
// Scene-set: _showAdButton, reward_40text (the counter), unlock40pass (the confirmation panel, whose
// button calls Okunlockall); optionally _androidAdUnitId, _iOsAdUnitId.
#pragma once

#include "game/ads/RewardOffer.h"

namespace game {

class kavelreward40 : public RewardOffer {
public:
    rb::CompRef<rb::Text> reward_40text;
    rb::ObjectRef unlock40pass;

    kavelreward40();
    void ShowAd() { show_ad(); }

    static void describe(rb::ClassBuilder<kavelreward40>& c);

protected:
    rb::CompRef<rb::Text>& counter_text() override { return reward_40text; }
    rb::ObjectRef& confirmation_panel() override { return unlock40pass; }
};

}  // namespace game
