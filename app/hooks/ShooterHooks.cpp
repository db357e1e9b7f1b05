// The shooter kit's scenario commands, each acting as the player would:
//   kill TARGET       lethal damage to the character on TARGET, dealt by the player through
//                     the damage operation (so kill counts, death events and ragdolls follow)
//   kill-enemies N    the same for the next N living enemies in scene order, one per frame
//   fire              one shot (stab, throw) of the weapon in hand, without waiting for the
//                     gun's cadence; an empty gun clicks or reloads as it would in play
//   aim-at TARGET     turns the player's body and camera onto the centre of TARGET
//   durable           the player outlasts any damage from now on (benchmarks, pictures)
//   expect shots N    the gun in hand has fired N shots
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/Scenario.h"
#include "app/ScenarioHooks.h"
#include "app/hooks/PlayerKills.h"
#include "engine/core/Engine.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"

namespace rb {

FpsPlayer* scene_player() {
    Scene* s = Engine::get().scene();
    if (!s) return nullptr;
    if (GameObject* o = s->find_with_tag("Player"))
        if (auto* p = o->get_component<FpsPlayer>()) return p;
    return s->find_component<FpsPlayer>();
}

void make_player_durable() {
    if (FpsPlayer* p = scene_player()) {
        p->max_hit_points = 1e9f;
        p->hit_points = 1e9f;
    }
}

namespace {

// The character a target stands for: on the object, above it (a hit zone), or below it.
CharacterDamage* character_on(GameObject& o) {
    for (GameObject* up = &o; up; up = up->parent())
        if (auto* c = up->get_component<CharacterDamage>()) return c;
    return o.get_component_in_children<CharacterDamage>();
}

GameObject* first_flesh(GameObject& o) {
    if (o.compare_tag("Flesh") && o.active_in_hierarchy()) return &o;
    for (GameObject* c : o.children())
        if (GameObject* f = first_flesh(*c)) return f;
    return nullptr;
}

bool is_enemy(const CharacterDamage& c) {
    const auto* ai = c.get_component<NpcAI>();
    return !ai || ai->faction == Faction::enemy;
}

}  // namespace

void kill_as_player(CharacterDamage& c) {
    DamageInfo info;
    info.amount = std::max(c.hit_points, 0.0f) + 1;
    info.by_player = true;
    info.force = 3;
    Vec3 centre = body_centre(c.game_object());
    if (FpsPlayer* p = scene_player()) {
        info.attacker = p->game_object().ref();
        info.attacker_position = p->eye_position();
        info.direction = (centre - info.attacker_position).normalized();
    }
    if (GameObject* part = first_flesh(c.game_object())) info.body_part = part->ref();
    c.apply_damage(info);
}

CharacterDamage* next_living_enemy() {
    Scene* s = Engine::get().scene();
    CharacterDamage* found = nullptr;
    if (!s) return nullptr;
    s->for_each_object([&](GameObject& o) {
        if (found || !o.active_in_hierarchy() || o.destroying()) return;
        if (auto* c = o.get_component<CharacterDamage>(); c && c->alive() && is_enemy(*c)) found = c;
    });
    return found;
}

namespace {

bool durable(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 1) failure = "expected durable without arguments";
    else if (!scene_player()) failure = "expected a player in the scene, got none";
    else make_player_durable();
    return true;
}

// hurt AMOUNT: the player takes that much damage from five metres ahead of it.
bool hurt(const ScenarioLine& l, std::string& failure) {
    DamageInfo hit;
    FpsPlayer* p = scene_player();
    if (l.words.size() != 2 || std::sscanf(l.words[1].c_str(), "%f", &hit.amount) != 1 || !(hit.amount > 0)) {
        failure = "expected hurt AMOUNT (above 0)";
        return true;
    }
    if (!p) {
        failure = "expected a player in the scene, got none";
        return true;
    }
    hit.attacker_position = p->transform().position() + p->transform().forward() * 5;
    if (!p->apply_damage(hit)) failure = "expected the player to take " + l.words[1] + " damage, got a dead player";
    return true;
}

bool kill(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 2) {
        failure = "expected kill TARGET, got " + std::to_string(l.words.size() - 1) + " argument(s)";
        return true;
    }
    std::string why;
    GameObject* o = scenario_target(l.words[1], why);
    if (!o) {
        failure = "expected a character at " + l.words[1] + ", got " + why;
        return true;
    }
    CharacterDamage* c = character_on(*o);
    if (!c) {
        failure = "expected a character at " + l.words[1] + ", got " + o->path() + " without a CharacterDamage";
        return true;
    }
    if (!c->alive()) {
        failure = "expected a living character at " + l.words[1] + ", got a dead one";
        return true;
    }
    kill_as_player(*c);
    if (c->alive()) failure = "expected " + c->game_object().path() + " to die, got it still alive";
    return true;
}

bool kill_enemies(const ScenarioLine& l, std::string& failure) {
    int n = -1;
    if (l.words.size() == 2) {
        const std::string& w = l.words[1];
        auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
        if (ec != std::errc() || p != w.data() + w.size()) n = -1;
    }
    if (n < 0) {
        failure = "expected kill-enemies N with N a non-negative whole number";
        return true;
    }
    for (int i = 0; i < n; ++i) {
        CharacterDamage* c = next_living_enemy();
        if (!c) {
            failure = "expected " + std::to_string(n) + " living enemies, got " + std::to_string(i);
            return true;
        }
        kill_as_player(*c);
        scenario_frame();
    }
    return true;
}

bool fire(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 1) {
        failure = "expected fire without arguments";
        return true;
    }
    FpsPlayer* p = scene_player();
    WeaponInventory* inv = p ? p->inventory() : nullptr;
    Weapon* w = inv ? inv->current_weapon() : nullptr;
    if (!w) {
        failure = std::string("expected a weapon in the player's hand, got ") + (p ? "none" : "no player");
        return true;
    }
    if (w->trigger(true)) return true;
    // A dry gun clicks or reloads: that is its answer to the trigger, not a fault.
    if (w->kind == WeaponKind::gun && w->magazine <= 0 && !p->dead) return true;
    std::string state = p->dead ? "the player dead"
                        : w->reloading ? "it reloading"
                        : inv->state != SwitchState::ready ? "it still being switched"
                        : w->kind == WeaponKind::grenade ? "no grenades left"
                                                         : "it not ready";
    failure = "expected " + w->game_object().name() + " to fire, got " + state;
    return true;
}

bool aim_at(const ScenarioLine& l, std::string& failure) {
    if (l.words.size() != 2) {
        failure = "expected aim-at TARGET, got " + std::to_string(l.words.size() - 1) + " argument(s)";
        return true;
    }
    std::string why;
    GameObject* o = scenario_target(l.words[1], why);
    if (!o) {
        failure = "expected something to aim at at " + l.words[1] + ", got " + why;
        return true;
    }
    FpsPlayer* p = scene_player();
    if (!p) {
        failure = "expected a player in the scene, got none";
        return true;
    }
    p->look_at(body_centre(*o));
    return true;
}

}  // namespace

// expect shots N: the gun in the player's hand has fired N shots.
bool expect_shots(const ScenarioLine& l, std::string& failure) {
    if (l.words[1] != "shots") return false;
    int want = -1;
    if (l.words.size() != 3 || std::sscanf(l.words[2].c_str(), "%d", &want) != 1 || want < 0) {
        failure = "expected \"expect shots N\"";
        return true;
    }
    FpsPlayer* p = scene_player();
    WeaponInventory* inv = p ? p->inventory() : nullptr;
    Weapon* w = inv ? inv->current_weapon() : nullptr;
    if (!w) failure = std::string("expected a weapon in the player's hand, got ") + (p ? "none" : "no player");
    else if (w->shots_fired != want)
        failure = "expected " + std::to_string(want) + " shot(s) from " + w->game_object().name() + ", got " +
                  std::to_string(w->shots_fired);
    return true;
}

void add_shooter_hooks(ScenarioHost& host) {
    host.expects.push_back(expect_shots);
    host.expect_names.push_back("shots");
    host.command_names.insert(host.command_names.end(), {"kill", "kill-enemies", "fire", "aim-at", "durable", "hurt"});
    host.commands.push_back([](const ScenarioLine& l, std::string& failure) {
        const std::string& cmd = l.words[0];
        if (cmd == "kill") return kill(l, failure);
        if (cmd == "kill-enemies") return kill_enemies(l, failure);
        if (cmd == "fire") return fire(l, failure);
        if (cmd == "aim-at") return aim_at(l, failure);
        if (cmd == "durable") return durable(l, failure);
        if (cmd == "hurt") return hurt(l, failure);
        return false;
    });
}

}  // namespace rb
