/*
 * Enters the level components in the class registry, each under a name equal to its class name,
 * and connects survival deaths to the level controller. It is one function with no state of its
 * own.
 */
#include "engine/core/Reflect.h"
#include "game/level/AmmoBullets.h"
#include "game/level/CompanionGauge.h"
#include "game/level/LevelHandler.h"
#include "game/level/MainMenus.h"
#include "game/level/PlayerHealth.h"
#include "game/level/QuitConfirm.h"
#include "game/level/Survival_LevelHandler.h"
#include "game/level/LevelSwitch.h"
#include "game/level/UI_Custom.h"
#include "game/level/gameovertime.h"
#include "game/level/powerbar.h"
#include "game/level/robert_dead.h"
#include "game/level/timer.h"
#include "game/registry/GameComponents.h"

namespace game {

// The strings are the keys the classes are registered under, so renaming a class in the code need
// not change its string.
void register_level_components() {
    rb::ClassRegistry::add<LevelHandler>("LevelHandler");
    rb::ClassRegistry::add<UI_Custom>("UI_Custom");
    rb::ClassRegistry::add<LevelSwitch>("LevelSwitch");
    rb::ClassRegistry::add<MainMenus>("MainMenus");
    rb::ClassRegistry::add<Survival_LevelHandler>("Survival_LevelHandler");
    rb::ClassRegistry::add<gameovertime>("gameovertime");
    rb::ClassRegistry::add<robert_dead>("robert_dead");
    rb::ClassRegistry::add<timer>("timer");
    rb::ClassRegistry::add<powerbar>("powerbar");
    rb::ClassRegistry::add<CompanionGauge>("CompanionGauge");
    rb::ClassRegistry::add<AmmoBullets>("AmmoBullets");
    rb::ClassRegistry::add<PlayerHealth>("PlayerHealth");
    rb::ClassRegistry::add<QuitConfirm>("QuitConfirm");
    // Installed here and not by a level's start, so the hook does not depend on how many levels
    // are loaded.
    LevelHandler::install_survival_reports();
}

}  // namespace game
