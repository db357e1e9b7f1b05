// The HUD's pause dialog, in-level settings panel and tutorial: each stops or restarts the
// game clock and hides or shows the play layers.
#include "engine/core/Engine.h"
#include "game/level/UI_Custom.h"
#include "kits/ads/Ads.h"
#include "kits/sound/Sound.h"

namespace game {

void UI_Custom::pauseGameplay() {
    rb::Sound::play("Button1");
    rb::AdMediation::hide_banner();
    rb::Time::set_time_scale(0);
    PauseDailoug->set_active(true);
    hide_play_layers();
}

void UI_Custom::resume() {
    rb::Sound::play("Button1");
    rb::Time::set_time_scale(1);
    PauseDailoug->set_active(false);
    show_play_layers();
    rb::AdMediation::show_banner(rb::BannerPosition::top, rb::BannerType::smart);
}

void UI_Custom::Settings() {
    rb::Sound::play("Button");
    gameplaySetting->set_active(true);
    rb::Time::set_time_scale(0);
    hide_play_layers();
}

void UI_Custom::ok_setting2() {
    rb::Sound::play("Button");
    gameplaySetting->set_active(false);
    rb::Time::set_time_scale(1);
    show_play_layers();
}

void UI_Custom::skip() {
    rb::Time::set_time_scale(1);
    tutorial->set_active(false);
}

}  // namespace game
