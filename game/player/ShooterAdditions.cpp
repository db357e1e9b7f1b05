/*
 * Appends small callbacks to the kit's ShooterHooks lists, through which kit events reach the
 * game's own components. The loadout and character callbacks act only if the matching component
 * sits on the same object, and the player callbacks first ask games_player(). Ammunition and
 * health texts are left in static strings.
 */
#include "game/player/ShooterAdditions.h"

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "game/level/AmmoBullets.h"
#include "game/level/LevelHandler.h"
#include "game/level/PlayerHealth.h"
#include "game/player/CharacterDeath.h"
#include "game/player/InputControl.h"
#include "game/player/StartingLoadout.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/WeaponInventory.h"

namespace game {

namespace {

bool games_player(const rb::FpsPlayer& p) { return p.get_component<InputControl>() != nullptr; }

}  // namespace

void ShooterAdditions::install() {
    // Callbacks are appended, not replaced, so a second run would make each event fire its
    // callback twice; the flag turns later calls into no-ops.
    static bool installed = false;
    if (installed) return;
    installed = true;
    using H = rb::ShooterHooks;

    H::inventory_start.push_back([](rb::WeaponInventory& inv) {
        if (const auto* loadout = inv.get_component<StartingLoadout>()) loadout->apply(inv);
    });
    H::player_dying.push_back([](rb::FpsPlayer& p) {
        if (games_player(p)) rb::log_info("Player Is Dead Hahahha");
    });
    H::player_death_report.push_back([](rb::FpsPlayer& p) {
        if (games_player(p)) LevelHandler::_instance.checked().player_Dead();
    });
    H::player_restart.push_back([](rb::FpsPlayer& p) {
        if (games_player(p)) LevelHandler::_instance.checked().player_Dead();
    });
    H::character_start.push_back([](rb::CharacterDamage& c) {
        if (auto* d = c.get_component<CharacterDeath>()) d->character_started(c);
    });
    H::character_killed.push_back([](rb::CharacterDamage& c, const rb::DamageInfo& hit) {
        if (auto* d = c.get_component<CharacterDeath>()) d->character_killed(c, hit);
    });
    H::ragdoll_death.push_back([](rb::CharacterDamage& c) {
        if (auto* d = c.get_component<CharacterDeath>()) d->ragdoll_fell(c);
    });
    // There is no games_player() test here, as the callback receives a display and not a player:
    // the last display to refresh sets the counter.
    H::ammo_refreshed.push_back([](rb::AmmoDisplay&, const std::string& text) { AmmoBullets::BulletCounter = text; });
    // The HUD's "Health : 100" text follows the player's hit points (PlayerHealth mirrors it).
    H::health_shown.push_back([](rb::FpsPlayer& p, int shown) {
        if (!games_player(p)) return;
        // Written into the text's own room: a hit taken makes no new string.
        char text[32];
        // The longest result fits: 9 characters of label, up to 11 for a 32-bit int with its sign,
        // and the terminator make 21 of the 32.
        std::snprintf(text, sizeof text, "Health : %d", shown);
        if (PlayerHealth::HealthCounter.capacity() < sizeof text) PlayerHealth::HealthCounter.reserve(sizeof text);
        PlayerHealth::HealthCounter.assign(text);
    });
}

}  // namespace game
