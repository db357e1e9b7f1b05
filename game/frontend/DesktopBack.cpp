#include "game/frontend/DesktopBack.h"

#include "game/frontend/Main_Menu.h"

namespace game {

namespace {

bool up(const rb::ObjectRef& o) { return o && o->active_in_hierarchy(); }

}  // namespace

bool desktop_back(Main_Menu& m) {
    if (m.inLevelSelection || up(m.LoadingImage) || up(m.privacyfor)) return false;
    // The small notices over a panel first, then the panels, then the main menu itself.
    if (up(m.PriceLessBox)) m.Pricebox_ok();
    else if (up(m.reward_panal)) m.reward_ok();
    else if (up(m.unlockpass)) m.okunlockpass();
    else if (up(m.Exit_panal)) m.no();
    else if (up(m.setting_panal)) m.ok_setting();
    else if (up(m.weapon_panal)) m.back_weaponSelection();
    else if (up(m.MM)) m.ExitPanal();
    else return false;
    return true;
}

}  // namespace game
