/*
 * Adds the ad components to the class registry, each under its class name: the three reward
 * offers, the ad-network starter and the two banners.
 */
#include "engine/core/Reflect.h"
#include "game/ads/banner.h"
#include "game/ads/bannertop.h"
#include "game/ads/kavelreward.h"
#include "game/ads/kavelsdk.h"
#include "game/registry/GameComponents.h"

namespace game {

void register_ads_components() {
    rb::ClassRegistry::add<kavelreward10L>("kavelreward10L");
    rb::ClassRegistry::add<kavelreward10w>("kavelreward10w");
    rb::ClassRegistry::add<kavelreward40>("kavelreward40");
    rb::ClassRegistry::add<kavelsdk>("kavelsdk");
    rb::ClassRegistry::add<banner>("banner");
    rb::ClassRegistry::add<bannertop>("bannertop");
}

}  // namespace game
