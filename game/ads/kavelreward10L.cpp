/*
 * Gives the shared offer its terms, ten videos for the levels alone, and ties the common field
 * list to this class's own members.
 */
#include "game/ads/kavelreward10L.h"

#include "game/data/Keys.h"

namespace game {

kavelreward10L::kavelreward10L()
    : RewardOffer({keys::reward10L, 10, /*unlocks_guns=*/false, /*unlocks_levels=*/true}) {}

void kavelreward10L::describe(rb::ClassBuilder<kavelreward10L>& c) {
    describe_offer(c, "reward_10L", &kavelreward10L::reward_10L,
                   "unlock10Lpass", &kavelreward10L::unlock10Lpass,
                   "ShowAd10L", &kavelreward10L::ShowAd10L);
}

}  // namespace game
