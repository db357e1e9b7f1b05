// The three rewarded-video offers of the store, one offer (RewardOffer.h) with three sets
// of data: the counter key, how many completed videos it takes, what it grants, and the
// names the scenes know its counter text, confirmation panel and show operation by.
//
//   kavelreward10L  ten videos unlock every story level ("Unlock_Level" = 21)
//   kavelreward10w  ten videos unlock every gun: "gun2" ... "gun6", then "weapon_1" ... "weapon_6"
//   kavelreward40   forty videos unlock every gun and then every story level
//
// Scene-set: _showAdButton, the counter text, the confirmation panel (whose button calls
// Okunlockall); optionally _androidAdUnitId, _iOsAdUnitId.
#pragma once

#include "game/ads/RewardOffer.h"
#include "game/data/Keys.h"

namespace game {

struct OfferData {
    const char* counter_key;
    int32_t threshold;
    bool unlocks_guns;
    bool unlocks_levels;
    const char* counter_field;  // the counter text's field name
    const char* panel_field;    // the confirmation panel's field name
    const char* show_op;        // the show button's operation name
};

template <const OfferData& D>
class RewardOfferWith : public RewardOffer {
public:
    rb::CompRef<rb::Text> counter;
    rb::ObjectRef panel;

    RewardOfferWith() : RewardOffer({D.counter_key, D.threshold, D.unlocks_guns, D.unlocks_levels}) {}
    void show() { show_ad(); }

    static void describe(rb::ClassBuilder<RewardOfferWith>& c) {
        describe_offer(c, D.counter_field, &RewardOfferWith::counter, D.panel_field, &RewardOfferWith::panel,
                       D.show_op, &RewardOfferWith::show);
    }

protected:
    rb::CompRef<rb::Text>& counter_text() override { return counter; }
    rb::ObjectRef& confirmation_panel() override { return panel; }
};

inline constexpr OfferData k_levels_offer{keys::reward10L, 10, false, true, "reward_10L", "unlock10Lpass", "ShowAd10L"};
inline constexpr OfferData k_guns_offer{keys::reward10w, 10, true, false, "reward_10W", "unlock10wpass", "ShowAd10w"};
inline constexpr OfferData k_everything_offer{keys::reward40, 40, true, true, "reward_40text", "unlock40pass", "ShowAd"};

using kavelreward10L = RewardOfferWith<k_levels_offer>;
using kavelreward10w = RewardOfferWith<k_guns_offer>;
using kavelreward40 = RewardOfferWith<k_everything_offer>;

}  // namespace game
