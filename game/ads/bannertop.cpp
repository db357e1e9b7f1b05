/*
 * On start, asks ad mediation for a top smart banner.
 */
#include "game/ads/bannertop.h"

#include "kits/ads/Ads.h"

namespace game {

void bannertop::start() { rb::AdMediation::show_banner(rb::BannerPosition::top, rb::BannerType::smart); }

}  // namespace game
