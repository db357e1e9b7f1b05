/*
 * Gives the shared offer its terms, ten videos for the guns alone, and ties the common field list
 * to this class's own members.
 */
#include "game/ads/kavelreward10w.h"

#include "game/data/Keys.h"

namespace game {

kavelreward10w::kavelreward10w()
    : RewardOffer({keys::reward10w, 10, /*unlocks_guns=*/true, /*unlocks_levels=*/false}) {}

void kavelreward10w::describe(rb::ClassBuilder<kavelreward10w>& c) {
    describe_offer(c, "reward_10W", &kavelreward10w::reward_10W,
                   "unlock10wpass", &kavelreward10w::unlock10wpass,
                   "ShowAd10w", &kavelreward10w::ShowAd10w);
}

}  // namespace game
