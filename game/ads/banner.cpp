/*
 * Initializes ad mediation in awake(), so that start() can then request the banner.
 */
#include "game/ads/banner.h"

#include "kits/ads/Ads.h"

namespace game {

void banner::awake() { rb::AdMediation::initialize(); }

void banner::start() { rb::AdMediation::show_banner(rb::BannerPosition::bottom, rb::BannerType::smart); }

}  // namespace game
