/*
 * Copies the loading progress unscaled to the slider on each update, through the reference start()
 * took from its own object.
 */
#include "game/scenery/ProgressBar.h"

#include "kits/loading/SceneLoading.h"

namespace game {

void ProgressBar::start() { slider = get_component<rb::Slider>(); }

void ProgressBar::update() { slider->set_value(static_cast<float>(rb::SceneLoading::progress())); }

void ProgressBar::describe(rb::ClassBuilder<ProgressBar>& c) { c.field("slider", &ProgressBar::slider); }

}  // namespace game
