// What one run of the program keeps outside its scenes: the engine, the clock, the log, the
// kits' current instances and the game's process-wide fields. Game tests reset all of it
// before each test, so that no test sees another's leftovers.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/data/ProcessFields.h"
#include "game/level/PlayerHealth.h"
#include "kits/ads/Ads.h"
#include "kits/loading/SceneLoading.h"
#include "kits/shooter/BulletTime.h"
#include "kits/sound/Sound.h"
#include "kits/touch/TouchInput.h"

namespace game::test {

inline std::string source_dir() {
    const char* d = std::getenv("RB_SOURCE_DIR");
    return d ? d : ".";
}

// The process-wide fields at the values a run starts with.
inline void reset_process_fields() {
    Main_MenuStatics::survivalMode = 0;
    UI_CustomStatics::BackFromGameplay = 0;
    UI_CustomStatics::weaponUnlock = 0;
    UI_CustomStatics::_instance = {};
    MainMenusStatics::GameIsPaused = false;
    LevelHandlerStatics::_instance = {};
    PlayerPrefStatics::AutoFire = false;
    PlayerPrefStatics::Range_AutoFire = 500;
    AmmoBulletsStatics::BulletCounter.clear();
    PlayerHealth::HealthCounter.clear();
}

inline void reset_run_state() {
    rb::Engine::get().reset();
    rb::Time::reset();
    rb::Log::clear();
    rb::Log::set_echo(false);
    rb::Platform::reset();
    rb::Sound::reset();
    rb::TouchInput::reset();
    rb::SceneLoading::reset();
    rb::TestAds::reset();
    rb::BulletTime::reset();
    reset_process_fields();
}

}  // namespace game::test
