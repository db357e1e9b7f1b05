/*
 * Gives the shared offer its terms, forty videos for guns and levels together, and ties the common
 * field list to this class's members.
 */
#include "game/ads/kavelreward40.h"

#include "game/data/Keys.h"

namespace game {

kavelreward40::kavelreward40()
    : RewardOffer({keys::reward40, 40, /*unlocks_guns=*/true, /*unlocks_levels=*/true}) {}

void kavelreward40::describe(rb::ClassBuilder<kavelreward40>& c) {
    describe_offer(c, "reward_40text", &kavelreward40::reward_40text,
                   "unlock40pass", &kavelreward40::unlock40pass,
                   "ShowAd", &kavelreward40::ShowAd);
}

}  // namespace game
