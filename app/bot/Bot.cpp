#include "app/bot/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/Cover.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Widgets.h"
#include "game/data/LevelScenes.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Encounters.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/touch/TouchInput.h"

namespace rb {

namespace {

constexpr int k_last_level = 21;
constexpr int k_map1_levels = 12;
constexpr int k_click_pause = 15;         // frames between two clicks: a hand and an eye
constexpr double k_reaction = 0.3;        // seconds from seeing an enemy to moving the aim
constexpr float k_look_degrees = 2.2f;    // a frame's turn at full stick
constexpr float k_fire_cone = 2.5f;       // degrees off the target that still pulls the trigger
constexpr double k_unstick_after = 5;     // seconds without progress before sidestepping
constexpr double k_stuck_after = 60;      // seconds without progress: give up
constexpr double k_give_up_goal = 20;     // seconds without getting nearer a goal: another one
constexpr double k_level_limit = 900;     // game seconds a level may take at most
constexpr float k_reached = 1.2f;         // metres: a zone is reached
constexpr float k_low_health = 0.5f;      // share of the maximum: go for a supply box
constexpr int k_attempts = 4;             // deaths before a level counts as failed

bool active(const GameObject* o) { return o && o->active_in_hierarchy(); }

uint64_t key_of(const GameObject& o) { return uint64_t(o.id().gen) << 32 | o.id().index; }

float pitch_of(const Vec3& d) {
    float l = d.length();
    return l > 0 ? std::asin(std::clamp(d.y / l, -1.0f, 1.0f)) * 57.29578f : 0;
}

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

bool is_box_tag(const std::string& t) { return t.starts_with("boxpenal") || t == "PickupSniper" || t == "fullm4"; }

// Zones a player walks into to move the mission on: tagged triggers that are not bodies.
bool is_zone_tag(const std::string& t) {
    return !t.empty() && t != "Untagged" && t != "Player" && t != "Flesh" && t != "MainCamera" && t != "Respawn" &&
           t != "EditorOnly" && t != "GameController" && t != "Finish" && t != "enemy" && t != "Enemy";
}

// How much a gun is worth in a fight at `dist` metres: its damage a second, less for a
// single-shot gun (a finger is slower than a trigger held), little beyond its reach.
float gun_worth(const Weapon& w, float dist) {
    if (w.kind != WeaponKind::gun || !w.owned || w.magazine + w.carried <= 0) return 0;
    float worth = w.damage * static_cast<float>(std::max(1, w.pellets)) / std::max(0.05f, w.fire_interval);
    if (w.fire_mode == FireMode::semi) worth *= w.fire_interval > 0.5f ? 0.8f : 0.6f;
    if (dist > w.range * 0.6f) worth *= 0.2f;
    return worth;
}

// The pitch (degrees) a grenade thrown at `speed` along the view, with the throw's lift,
// must leave at to come down `dist` metres off and `drop` metres below the hand: the lowest
// arc that gets there.
float lob_pitch(float dist, float drop, float speed) {
    const float g = std::max(1.0f, -Physics::gravity().y);
    for (float deg = -10; deg <= 45; deg += 0.5f) {
        const float r = deg * 0.0174533f, vx = speed * std::cos(r), vy = speed * std::sin(r) + 2.5f;
        const float t = (vy + std::sqrt(std::max(0.0f, vy * vy + 2 * g * drop))) / g;
        if (vx * t >= dist) return deg;
    }
    return 45;
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool BotTarget::parse(const std::string& text, BotTarget& out, std::string& error) {
    out = BotTarget{};
    auto number = [](const std::string& s, int& v) {
        if (s.empty() || s.size() > 4) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        v = std::stoi(s);
        return true;
    };
    if (text == "all") {
        out.kind = all;
        return true;
    }
    if (text.starts_with("survival:")) {
        out.kind = survival;
        if (number(text.substr(9), out.waves) && out.waves >= 1) return true;
        error = "--bot survival:N needs a number of waves from 1";
        return false;
    }
    if (number(text, out.level) && out.level >= 1 && out.level <= k_last_level) return true;
    error = "--bot needs a level number (1 to 21), all or survival:N";
    return false;
}

std::string BotTarget::str() const {
    switch (kind) {
        case all: return "all";
        case survival: return "survival:" + std::to_string(waves);
        default: return std::to_string(level);
    }
}

std::string BotLevelReport::line() const {
    char buf[400];
    double acc = shots ? 100.0 * hits / shots : 0;
    std::snprintf(buf, sizeof buf, "%-12s %-8s %7.1f %5d %5d %5d %6.1f%% %7.0f %6d %5d  %s", name.c_str(),
                  result.c_str(), seconds, kills, shots, hits, acc, damage, deaths, steps, stuck.c_str());
    return buf;
}

std::string Bot::header() {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-12s %-8s %7s %5s %5s %5s %7s %7s %6s %5s  %s", "level", "result", "seconds",
                  "kills", "shots", "hits", "acc", "damage", "deaths", "steps", "stuck at");
    return buf;
}

Bot::Bot(BotTarget target, uint64_t seed)
    : target_(target), rng_(seed ^ 0x9e3779b97f4a7c15ull), nav_(std::make_unique<MeshNavigation>()) {
    current_level_ = target_.kind == BotTarget::survival ? 0 : target_.level;
}

Bot::~Bot() = default;

bool Bot::all_complete() const {
    if (reports_.empty()) return false;
    for (auto& r : reports_)
        if (r.result != "complete") return false;
    return true;
}

bool Bot::click(Scene& sc, const char* path_or_name) {
    GameObject* o = path_or_name[0] == '/' ? sc.find_path(path_or_name) : sc.find(path_or_name);
    if (!active(o)) return false;
    auto* b = o->get_component<Button>();
    if (!b || !b->interactable || !b->is_active_and_enabled()) return false;
    wait_frames_ = k_click_pause;
    return b->click();
}

void Bot::release_all() {
    for (const char* a : {"Joystick Move X", "Joystick Move Y", "Joystick Look X", "Joystick Look Y"})
        TouchInput::feed_axis(a, 0);
    for (const char* b : {"Fire", "Zoom", "Reload", "Jump", "Sprint", "Crouch", "Throw Grenade", "Melee Attack"})
        TouchInput::feed_button(b, false);
}

void Bot::before_frame() {
    ++frame_;
    // Looking changes nothing: the world is seen as the last frame left it.
    Physics::Onlooker onlooker;
    Scene* sc = Engine::get().scene();
    if (done_ || !sc) return;
    const std::string& name = sc->name();
    if (name == "Main_Menu") {
        if (in_level_) finish("stuck", "back in the main menu");
        release_all();
        menu(*sc);
    } else if (game::is_map_scene(name)) {
        level(*sc);
    } else if (name == "LoadScreenPressToContinue") {
        TouchInput::feed_key("Space", frame_ % 20 < 2);
    } else {
        release_all();
    }
}

// ---------------------------------------------------------------------------------------
// The front end, as a player goes through it.

void Bot::menu(Scene& sc) {
    if (wait_frames_ > 0) {
        --wait_frames_;
        return;
    }
    if (active(sc.find_path("/Canvas/LoadingImage"))) return;
    if (click(sc, "/Canvas/privacyfor/Box/AgreeButton")) return;
    if (click(sc, "/Canvas/unlockpass/Box/OkButton")) return;
    if (click(sc, "/Canvas/LevelsPurchase/Box/ConfirmButton")) return;
    if (active(sc.find_path("/Canvas/weapon_panal"))) {
        // The store: through the guns once to see which it owns, back to the best of them
        // (the last owned: the store goes up in price), and take it.
        int shown = 0;
        for (int g = 1; g <= 6; ++g)
            if (active(sc.find_path("/Canvas/weapon_panal/Guns/g" + std::to_string(g)))) shown = g;
        GameObject* sel = sc.find_path("/Canvas/weapon_panal/SelectButton");
        auto* sb = sel ? sel->get_component<Button>() : nullptr;
        if (sb && sb->interactable && shown > best_gun_) best_gun_ = shown;
        if (!store_seen_) {
            if (!click(sc, "/Canvas/weapon_panal/NextButton")) store_seen_ = true;
            return;
        }
        if (shown > best_gun_ && click(sc, "/Canvas/weapon_panal/PrevButton")) return;
        click(sc, "/Canvas/weapon_panal/SelectButton");
        return;
    }
    store_seen_ = false;
    best_gun_ = 0;
    const bool map2 = current_level_ > k_map1_levels;
    const std::string map = map2 ? "/Canvas/map2" : "/Canvas/map1";
    if (active(sc.find_path(map))) {
        std::string button = map + "/Level" + std::to_string(current_level_);
        GameObject* o = sc.find_path(button);
        auto* b = o ? o->get_component<Button>() : nullptr;
        if (b && b->interactable) click(sc, button.c_str());
        else click(sc, (map + "/BackButton").c_str());  // locked: back to buy every level
        return;
    }
    if (active(sc.find_path("/Canvas/LSS"))) {
        GameObject* o = sc.find_path(map + "/Level" + std::to_string(current_level_));
        auto* b = o ? o->get_component<Button>() : nullptr;
        if (b && !b->interactable && click(sc, "/Canvas/LSS/UnlockAllButton")) return;
        click(sc, map2 ? "/Canvas/LSS/Map2Button" : "/Canvas/LSS/Map1Button");
        return;
    }
    if (active(sc.find_path("/Canvas/MM")))
        click(sc, target_.kind == BotTarget::survival ? "/Canvas/MM/SurvivalButton" : "/Canvas/MM/PlayButton");
}

// ---------------------------------------------------------------------------------------
// A level

void Bot::start_level(const std::string& name) {
    cur_ = BotLevelReport{};
    cur_.name = name;
    in_level_ = true;
    level_start_ = Time::unscaled_time();
    start_attempt();
}

// A fresh start of the level's scene (the first, or after a restart).
void Bot::start_attempt() {
    attempt_player_ = 0;
    nav_->forget();
    kills_before_ = cur_.kills;
    cur_.steps = 0;
    zones_done_ = 0;
    boxes_.clear();
    foes_.clear();
    trail_.clear();
    health_left_.clear();
    cover_ = nullptr;
    next_grenade_ = 0;
    progress_time_ = Time::unscaled_time();
    progress_pos_ = {};
    last_hp_ = -1;
    mag_seen_ = -1;
    kills_at_start_ = -1;
    target_id_ = 0;
    touched_.clear();
    step_.clear();
    best_d_.clear();
    given_up_.clear();
}

void Bot::finish(const std::string& result, const std::string& why) {
    if (!in_level_) return;
    cur_.result = result;
    cur_.seconds = Time::unscaled_time() - level_start_;
    if (!why.empty()) cur_.stuck = why;
    reports_.push_back(cur_);
    std::printf("%s\n", cur_.line().c_str());
    std::fflush(stdout);
    in_level_ = false;
    release_all();
}

bool Bot::handle_panels(Scene& sc) {
    if (active(sc.find_path("/HUD/LevelComplete"))) {
        if (in_level_) {
            finish("complete");
            wait_frames_ = k_click_pause;
        }
        if (wait_frames_ > 0) {
            --wait_frames_;
            return true;
        }
        if (target_.kind == BotTarget::all && current_level_ < k_last_level) {
            if (click(sc, "/HUD/LevelComplete/Next")) ++current_level_;
        } else {
            done_ = true;
        }
        return true;
    }
    if (active(sc.find_path("/HUD/LevelFailed"))) {
        // A player tries again: the level restarts a few times before the bot gives up.
        if (in_level_ && !failed_seen_) {
            failed_seen_ = true;
            ++cur_.deaths;
            last_death_ = step_.empty() ? "died" : "died while " + step_;
            wait_frames_ = k_click_pause;
        }
        if (wait_frames_ > 0) {
            --wait_frames_;
            return true;
        }
        if (target_.kind != BotTarget::survival && cur_.deaths < k_attempts) {
            click(sc, "/HUD/LevelFailed/Restart");
            return true;
        }
        if (in_level_) {
            if (target_.kind == BotTarget::survival) {
                int waves = cur_.kills / 5;
                finish("failed", "died in wave " + std::to_string(waves + 1));
            } else {
                finish("failed", last_death_);
            }
        }
        done_ = true;
        return true;
    }
    failed_seen_ = false;
    if (wait_frames_ > 0) {
        --wait_frames_;
        return false;
    }
    if (click(sc, "/HUD/ObjectiveDailoug/OkButton")) return true;
    // A supply box's panel: take what it offers, then close it.
    if (GameObject* panels = sc.find_path("/HUD/ItemPanels"); active(panels)) {
        auto* pl = sc.find_component<FpsPlayer>();
        for (GameObject* p : panels->children()) {
            if (!active(p)) continue;
            for (GameObject* c : p->children()) {
                if (!active(c) || c->name() == "Close") continue;
                GameObject* target = c->get_component<Button>() ? c : (c->child_count() ? &c->child(0) : nullptr);
                if (!active(target)) continue;
                // A health pack is kept for when it heals most of its worth.
                if (c->name() == "HealthPackbtn" && pl && pl->hit_points > pl->max_hit_points - 40) {
                    if (!boxes_.empty() && std::find(health_left_.begin(), health_left_.end(), boxes_.back()) == health_left_.end())
                        health_left_.push_back(boxes_.back());
                    continue;
                }
                if (c->name() == "HealthPackbtn" && !boxes_.empty())
                    std::erase(health_left_, boxes_.back());
                auto* b = target->get_component<Button>();
                // Each offer is taken once; the panel's Close button follows.
                if (b && b->interactable && std::find(taken_.begin(), taken_.end(), key_of(*target)) == taken_.end()) {
                    taken_.push_back(key_of(*target));
                    wait_frames_ = k_click_pause;
                    b->click();
                    return true;
                }
            }
            std::string close = "/HUD/ItemPanels/" + p->name() + "/Close";
            if (click(sc, close.c_str())) return true;
        }
    }
    for (const char* n : {"NotNow", "Skip", "Resume"})
        if (GameObject* o = sc.find(n); active(o) && click(sc, n)) return true;
    return false;
}

void Bot::level(Scene& sc) {
    if (handle_panels(sc)) {
        release_all();
        return;
    }
    auto* pl = sc.find_component<FpsPlayer>();
    if (!pl || !active(&pl->game_object())) {
        release_all();
        return;
    }
    if (!in_level_) {
        if (done_) return;
        start_level(target_.kind == BotTarget::survival ? "survival " + std::to_string(target_.waves)
                                                        : "level " + std::to_string(current_level_));
    }
    if (attempt_player_ != key_of(pl->game_object())) {
        if (attempt_player_) start_attempt();
        attempt_player_ = key_of(pl->game_object());
    }
    if (kills_at_start_ < 0) {
        kills_at_start_ = pl->kills;
        last_hp_ = pl->hit_points;
        progress_pos_ = pl->game_object().transform().position();
    }
    // What the player's screen shows: health, the kill count, the gun's rounds.
    hurt_ = std::max(0.0f, last_hp_ - pl->hit_points);
    cur_.damage += hurt_;
    last_hp_ = pl->hit_points;
    if (pl->dead) {
        release_all();
        return;
    }
    cur_.kills = kills_before_ + pl->kills - kills_at_start_;
    // The steps done on this try: every group of five cleared (the kill counter on the HUD)
    // and every mission zone walked into.
    cur_.steps = (pl->kills - kills_at_start_) / 5 + zones_done_;
    if (target_.kind == BotTarget::survival && cur_.kills >= 5 * target_.waves) {
        finish("complete");
        done_ = true;
        return;
    }
    double now = Time::unscaled_time();
    if (now - level_start_ > k_level_limit) {
        finish("stuck", describe_point(pl->game_object().transform().position()) + " trying " + step_ +
                            ": out of time");
        done_ = true;
        return;
    }
    fight_and_move(sc, *pl);
}

void Bot::feed_look(float yaw_err, float pitch_err) {
    // The stick turns by the square of its deflection: the root gives a proportional turn.
    auto stick = [](float err) {
        float k = std::min(std::fabs(err) / k_look_degrees, 1.0f);
        return std::copysign(std::sqrt(k), err);
    };
    TouchInput::feed_axis("Joystick Look X", stick(yaw_err));
    TouchInput::feed_axis("Joystick Look Y", stick(pitch_err));
}

// Hurt in a fight: a box that still holds a health pack (when it is nearer than the enemy),
// else the nearest place on the way it came that the enemy cannot see; nothing (zero) when
// there is neither.
Vec3 Bot::shelter(Scene& sc, const Vec3& pos, const Vec3& enemy_at, float enemy_dist) {
    Vec3 best;
    float best_d = std::min(30.0f, enemy_dist);
    sc.for_each_object([&](GameObject& o) {
        if (!o.collider || !o.collider->trigger || !active(&o) || !is_box_tag(o.tag())) return;
        if (std::find(health_left_.begin(), health_left_.end(), key_of(o)) == health_left_.end()) return;
        float d = flat(collider_centre(o) - pos).length();
        if (d < best_d) {
            best_d = d;
            best = collider_centre(o);
        }
    });
    if (best.length_sq() > 0) return best;
    best_d = 20;
    for (const Vec3& t : trail_) {
        float d = flat(t - pos).length();
        if (d < 1.0f || d >= best_d) continue;
        RaycastHit hit;
        const Vec3 head = t + Vec3{0, 1.5f, 0};
        const Vec3 to = head - enemy_at;
        if (Physics::raycast(enemy_at, to.normalized(), to.length(), hit, k_mask_level)) {
            best_d = d;
            best = t;
        }
    }
    return best;
}

// A place to fight from: a free cover point near at hand that hides it from the enemy
// while the enemy stays in sight over it crouched. The one held is kept while it still hides.
const CoverPoint* Bot::take_cover(const Vec3& pos, const Vec3& enemy_at) {
    const auto& all = CoverPoint::all();
    auto good = [&](const CoverPoint* c) {
        const Vec3 at = c->transform().position();
        if (std::fabs(at.y - pos.y) > 1.0f || flat(at - enemy_at).length() < 5 || !c->hides_from(enemy_at)) return false;
        const Vec3 eye = at + Vec3{0, 1.1f, 0}, to = enemy_at - eye;
        RaycastHit hit;
        return !Physics::raycast(eye, to.normalized(), to.length() - 0.5f, hit, k_mask_level);
    };
    if (cover_ && std::find(all.begin(), all.end(), cover_) != all.end() && !cover_->holder() && good(cover_))
        return cover_;
    cover_ = nullptr;
    float best = 8;
    for (const CoverPoint* c : all) {
        float d = flat(c->transform().position() - pos).length();
        if (d < best && !c->holder() && good(c)) {
            best = d;
            cover_ = c;
        }
    }
    return cover_;
}

Bot::Foe& Bot::foe(uint64_t key, float hp) {
    for (auto& f : foes_)
        if (f.key == key) {
            // Dead and now alive again: the same object sent back in (survival's pool of
            // soldiers). What is read against its own counts starts again: its hit points
            // (a hit is a drop in them) and its shots (a shot is a rise).
            if (f.hp <= 0 && hp > 0) {
                f.hp = hp;
                f.shots = -1;
            }
            return f;
        }
    foes_.push_back({key, hp, -1, 0, false, false});
    return foes_.back();
}

bool Bot::given_up(uint64_t key, double now) const {
    for (auto& g : given_up_)
        if (g.first == key && now < g.second) return true;
    return false;
}

void Bot::fight_and_move(Scene& sc, FpsPlayer& pl) {
    GameObject& body = pl.game_object();
    const Vec3 eye = pl.eye_position();
    const Vec3 aim = pl.aim_direction();
    const Vec3 pos = body.transform().position();
    const double now = Time::unscaled_time();
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);

    // Rounds fired: the magazine going down.
    Weapon* gun = pl.inventory() ? pl.inventory()->current_weapon() : nullptr;
    if (gun) {
        if (mag_seen_ >= 0 && gun->magazine < mag_seen_) cur_.shots += mag_seen_ - gun->magazine;
        mag_seen_ = gun->magazine;
    }

    // The enemies in sight, and every living one.
    struct Seen {
        CharacterDamage* cd;
        Vec3 at;
        float dist;
        bool part = false;  // only its other part shows (a head over a parapet)
    };
    std::vector<Seen> visible, alive;
    std::vector<uint64_t> fired;  // muzzle flashes this frame
    int left_alone = 0;           // living enemies it has given up on for now
    sc.for_each_object([&](GameObject& o) {
        auto* cd = o.get_component<CharacterDamage>();
        if (cd && cd->hit_points <= 0) {
            // The killing hit.
            uint64_t k = key_of(o);
            auto it = std::find_if(foes_.begin(), foes_.end(), [&](auto& e) { return e.key == k; });
            if (it != foes_.end() && it->hp > 0) {
                ++cur_.hits;
                it->hp = 0;
            }
        }
        if (!cd || !active(&o) || cd->hit_points <= 0) return;
        auto* ai = o.get_component<NpcAI>();
        if (ai && ai->faction != Faction::enemy) return;
        // Where to aim from what is drawn (its hit zones), not from the physics' bodies.
        Vec3 torso = o.transform().position() + Vec3{0, 1.0f, 0}, head = torso + Vec3{0, 0.6f, 0};
        for (GameObject* z : o.children()) {
            if (!active(z)) continue;
            if (z->name() == "Torso") torso = collider_centre(*z);
            else if (z->name() == "Head") head = collider_centre(*z);
        }
        const float d = (torso - eye).length();
        // Close up the head, further off the chest; the other when only it shows (a head
        // over a parapet, a chest under a roof's edge) and it is a danger.
        const Vec3 c = d < 12 ? head : torso, other = d < 12 ? torso : head;
        if (!given_up(key_of(o), now)) alive.push_back({cd, c, d});
        else ++left_alone;
        // A hit shows as the enemy flinching: its hit points going down.
        uint64_t k = key_of(o);
        Foe& f = foe(k, cd->hit_points);
        if (cd->hit_points < f.hp) {
            ++cur_.hits;
            f.hp = cd->hit_points;
        }
        // Its muzzle flashing.
        if (ai && ai->shots_fired != f.shots) {
            if (f.shots >= 0) fired.push_back(k);
            f.shots = ai->shots_fired;
        }
        // A sniper is known by its look (the long rifle, the post up high): the first to deal with.
        if (f.threat < 30 && o.get_component<Sniper>()) f.threat = 30;
        if (d >= 120) return;
        // The part aimed at last is looked for first, so that the aim does not swing between two.
        const bool other_first = foe(k, cd->hit_points).other_part;
        for (const Vec3* p : {other_first ? &other : &c, other_first ? &c : &other}) {
            // Rounds are not spent on a head showing over cover unless it is shooting.
            if (p == &other && foe(k, cd->hit_points).threat <= 0) continue;
            RaycastHit hit;
            const float dp = (*p - eye).length();
            if (raycast_past(body, eye, (*p - eye).normalized(), dp + 1, hit, k_mask_sight) &&
                find_damage_target(*hit.object).character == cd) {
                visible.push_back({cd, *p, d, p == &other});
                foe(k, cd->hit_points).other_part = p == &other;
                break;
            }
        }
    });
    // Hurt: the blame goes to whoever fired just now (a muzzle flash in sight first).
    if (hurt_ > 0 && !fired.empty()) {
        std::vector<uint64_t> blamed;
        for (auto& v : visible)
            if (std::find(fired.begin(), fired.end(), key_of(v.cd->game_object())) != fired.end())
                blamed.push_back(key_of(v.cd->game_object()));
        if (blamed.empty()) blamed = fired;
        for (uint64_t k : blamed) foe(k, 0).threat += hurt_ / static_cast<float>(blamed.size());
    }
    // The one to shoot first: the nearest, unless one further off has been hurting more.
    auto first = [&](std::vector<Seen>& v) -> Seen* {
        Seen* best = nullptr;
        float best_score = 0;
        for (auto& s : v) {
            if (given_up(key_of(s.cd->game_object()), now)) continue;
            float score = s.dist / (1.0f + foe(key_of(s.cd->game_object()), 0).threat / 15.0f);
            if (!best || score < best_score) {
                best = &s;
                best_score = score;
            }
        }
        return best;
    };
    if (std::getenv("RB_BOT_DEBUG") && hurt_ > 0) {
        std::fprintf(stderr, "HURT %.1f hp %.0f pos %s step %s fired", now, pl.hit_points, describe_point(pos).c_str(), step_.c_str());
        for (auto k : fired) std::fprintf(stderr, " %llx", (unsigned long long)k);
        for (auto& v : visible) std::fprintf(stderr, " | %s %.0fm t%.0f", v.cd->game_object().name().c_str(), v.dist, foe(key_of(v.cd->game_object()),0).threat);
        std::fprintf(stderr, "\n");
    }
    auto nearest = [](std::vector<Seen>& v) -> Seen* {
        Seen* best = nullptr;
        for (auto& s : v)
            if (!best || s.dist < best->dist) best = &s;
        return best;
    };

    // The best gun for the fight at hand, by the number keys a player presses.
    if (auto* inv = pl.inventory(); inv && inv->state == SwitchState::ready) {
        float dist = 30;
        for (auto& s : visible) dist = std::min(dist, s.dist);
        int best = -1;
        float best_worth = gun ? gun_worth(*gun, dist) * 1.3f : 0;  // no switching for a little more
        for (int k = 0; k < WeaponInventory::k_slots; ++k) {
            Weapon* w = inv->weapon_in_slot(k);
            if (!w || w == gun) continue;
            if (float v = gun_worth(*w, dist); v > best_worth) {
                best_worth = v;
                best = k;
            }
        }
        if (best >= 0 && frame_ % 20 < 2) {
            TouchInput::feed_button("Select Weapon " + std::to_string(best), true);
            select_held_ = best;
        } else if (select_held_ >= 0) {
            TouchInput::feed_button("Select Weapon " + std::to_string(select_held_), false);
            select_held_ = -1;
        }
    }
    bool out_of_rounds = true;
    if (auto* inv = pl.inventory())
        for (int k = 0; k < WeaponInventory::k_slots; ++k)
            if (Weapon* w = inv->weapon_in_slot(k); w && gun_worth(*w, 0) > 0) out_of_rounds = false;

    float move_x = 0, move_y = 0;
    bool fire = false, zoom = false, sprint = false, jump = false, aligned = false, grenade = false;
    // An empty gun: the trigger is let go and reload pressed (a press, not a hold).
    const bool empty = gun && gun->magazine == 0;
    bool reload = gun && gun->magazine == 0 && !gun->reloading && gun->carried > 0 && frame_ % 20 < 2;
    // With nobody in sight a half-empty magazine is topped up.
    if (visible.empty() && gun && !gun->reloading && gun->carried > 0 && gun->magazine_size > 0 &&
        gun->magazine * 2 < gun->magazine_size && frame_ % 20 < 2)
        reload = true;

    // With no rounds left in any gun, fetch more from a supply box if there is one.
    bool box_left = false;
    if (out_of_rounds)
        sc.for_each_object([&](GameObject& o) {
            if (o.collider && o.collider->trigger && active(&o) && is_box_tag(o.tag()) && !given_up(key_of(o), now))
                box_left = true;
        });
    Seen* enemy = out_of_rounds && box_left ? nullptr : first(visible);
    // Where it has stood with nobody in sight: the way back into cover.
    if (visible.empty() && (trail_.empty() || flat(trail_.back() - pos).length() > 1.5f)) {
        trail_.push_back(pos);
        if (trail_.size() > 40) trail_.erase(trail_.begin());
    }
    bool crouch = false, knife = false;
    if (enemy && out_of_rounds) {
        // Nothing to shoot with: the knife, up close.
        step_ = "fighting " + enemy->cd->game_object().name() + " with the knife";
        Vec3 to = enemy->at - eye;
        float yaw_err = delta_angle(yaw_of(aim), yaw_of(to));
        feed_look(yaw_err, pitch_of(to) - pitch_of(aim));
        if (std::fabs(yaw_err) < 30) move_y = 1;
        sprint = enemy->dist > 6;
        knife = enemy->dist < 1.6f && std::fabs(yaw_err) < 15 && frame_ % 20 < 2;
        if (cur_.hits != hits_seen_) {
            hits_seen_ = cur_.hits;
            progress_time_ = now;
        }
    } else if (enemy) {
        uint64_t id = key_of(enemy->cd->game_object());
        // A new target (or one out of sight for a while) is met with a reaction and an aim
        // that has to settle; one that only ducked for a moment is still in hand.
        if (id != target_id_ || now - target_last_seen_ > 1.5) {
            target_id_ = id;
            target_seen_at_ = now;
            aim_error_ = {unit(rng_) * 4, unit(rng_) * 2};
            target_hit_at_ = now;
        }
        target_last_seen_ = now;
        // Shots that never hurt it (a sliver of it showing past something that stops
        // bullets): another target for a while.
        if (foe(id, 0).hp < target_hp_) target_hit_at_ = now;
        target_hp_ = foe(id, 0).hp;
        if (now - target_hit_at_ > 12) {
            given_up_.push_back({id, now + 30});
            target_id_ = 0;
        }
        step_ = "fighting " + enemy->cd->game_object().name();
        const double since = now - target_seen_at_;
        if (since >= k_reaction) {
            // The aim settles on the target over half a second, as a hand steadies.
            float settle = static_cast<float>(std::max(0.0, 1.0 - 2.0 * (since - k_reaction)));
            Vec3 to = enemy->at - eye;
            float yaw_err = delta_angle(yaw_of(aim), yaw_of(to)) + aim_error_.x * settle;
            float pitch_err = pitch_of(to) - pitch_of(aim) + aim_error_.y * settle;
            feed_look(yaw_err, pitch_err);
            // The trigger is pulled only with the sights on the body: within the angle its
            // chest (or head, close up) takes at this distance.
            float cone = std::max(0.35f, std::atan2(0.18f, enemy->dist) * 57.3f);
            bool on = std::fabs(yaw_err) < cone && std::fabs(pitch_err) < cone;
            fire = on && !empty;
            // Bursts: an automatic is held for a few rounds and let go while the spread
            // settles, the further off the shorter; a single-shot gun fires once a press.
            if (fire && gun && gun->fire_mode == FireMode::semi) fire = frame_ % 10 < 3;
            else if (fire && enemy->dist > 30) fire = std::fmod(since, 0.45) < 0.1;
            else if (fire && enemy->dist > 15) fire = std::fmod(since, 0.5) < 0.2;
            else if (fire) fire = std::fmod(since, 0.6) < 0.32;
            zoom = true;
            aligned = std::fabs(yaw_err) < 8;
            // Two or more close together within a throw: a grenade among them (the aim
            // lifted to the arc, the trigger let go).
            int together = 0;
            for (auto& v : visible) together += flat(v.at - enemy->at).length() < 5;
            Weapon* nade = pl.inventory() ? pl.inventory()->current_grenade() : nullptr;
            const Vec3 feet = enemy->cd->game_object().transform().position();
            const float reach_flat = flat(feet - eye).length();
            if (together >= 2 && nade && nade->carried > 0 && reach_flat > 11 && reach_flat < 26 &&
                now > next_grenade_ && settle <= 0) {
                // Short of them: it flies a little further than the arc and rolls on a few metres.
                const float want = lob_pitch(std::max(4.0f, reach_flat * 0.8f - 3.0f), eye.y - feet.y, nade->throw_speed);
                const float lift = want - pitch_of(aim);
                feed_look(yaw_err, lift);
                fire = false;
                if (std::fabs(yaw_err) < 1.5f && std::fabs(lift) < 1.0f) {
                    grenade = true;
                    next_grenade_ = now + 4;
                }
            }
        } else {
            feed_look(0, 0);
        }
        // Far off, the enemy cannot see it yet: close in only beyond the gun's reach. Close
        // up, back off; otherwise stand low and shoot, and move sideways while turning on to
        // a new target (a moving target is harder to hit).
        const float reach = gun ? std::min(70.0f, gun->range * 0.6f) : 30.0f;
        Vec3 away;  // where to go with the sights kept on the enemy
        if (pl.hit_points < pl.max_hit_points * k_low_health) away = shelter(sc, pos, enemy->at, enemy->dist);
        const CoverPoint* cover = away.length_sq() > 0 ? nullptr : take_cover(pos, enemy->at);
        bool in_cover = false;
        if (cover) {
            const Vec3 at = cover->transform().position();
            if (flat(at - pos).length() > 0.5f) away = at;
            else in_cover = true;
        }
        if (away.length_sq() > 0) {
            // Hurt: back to a box that still holds a health pack, or out of its sight; or to a
            // place behind cover: still facing it (the sticks move relative to the view).
            const float yaw = yaw_of(aim) * 0.0174533f;
            const Vec3 dir = nav_->direction(body, pos, away);
            move_y = dir.x * std::sin(yaw) + dir.z * std::cos(yaw);
            move_x = dir.x * std::cos(yaw) - dir.z * std::sin(yaw);
        } else if (in_cover) {
            crouch = true;  // behind it, low: the body hidden, the eyes over the top
        } else if (enemy->dist > reach) move_y = 1;
        else if (enemy->dist < 8) move_y = -1;
        else if (!aligned) move_x = std::fmod(now, 3.0) < 1.5 ? 1.0f : -1.0f;
        else {
            // Crouched, a head over cover can drop out of sight: then it is fought standing.
            Foe& f = foe(id, 0);
            if (crouched_ && enemy->part) f.stand = true;
            crouch = !f.stand;
        }
        // A fight is progress while it hurts the enemy.
        if (cur_.hits != hits_seen_) {
            hits_seen_ = cur_.hits;
            progress_time_ = now;
        }
    } else {
        // Where to go: a supply box when low, else the nearest zone the mission has opened,
        // else the nearest living enemy.
        const bool low = pl.hit_points < pl.max_hit_points * k_low_health || out_of_rounds;
        GameObject* goal = nullptr;
        float goal_d = 1e9f;
        std::vector<GameObject*> reached;
        sc.for_each_object([&](GameObject& o) {
            if (!o.collider || !o.collider->trigger || !active(&o) || !is_zone_tag(o.tag())) return;
            if (&o == &body) return;
            if (is_box_tag(o.tag())) {
                // A box is opened once, and again when health runs low.
                if (!low && std::find(boxes_.begin(), boxes_.end(), key_of(o)) != boxes_.end()) return;
            } else if (std::find(touched_.begin(), touched_.end(), key_of(o)) != touched_.end()) {
                return;
            }
            if (given_up(key_of(o), now)) return;
            float d = (flat(collider_centre(o)) - flat(pos)).length();
            if (d < goal_d) {
                goal_d = d;
                goal = &o;
            }
        });
        Vec3 goal_at;
        uint64_t goal_key = goal ? key_of(*goal) : 0;
        if (goal) {
            goal_at = collider_centre(*goal);
            step_ = "reaching " + goal->tag() + " at " + describe_point(goal_at);
            if (goal_d < k_reached || Physics::overlapping(body, *goal)) {
                if (is_box_tag(goal->tag())) {
                    boxes_.push_back(key_of(*goal));
                } else {
                    touched_.push_back(key_of(*goal));
                    ++zones_done_;
                }
                progress_time_ = now;
            }
        } else if (Seen* e = nearest(alive)) {
            goal_key = key_of(e->cd->game_object());
            goal_at = e->at;
            goal_d = (flat(goal_at) - flat(pos)).length();
            step_ = "finding " + e->cd->game_object().name() + " at " + describe_point(goal_at);
        } else {
            step_ = "nothing left to do";
            // Every enemy left is one it gave up on: try them all again.
            if (left_alone > 0) given_up_.clear();
        }
        if (goal_key) {
            Vec3 dir = nav_->direction(body, pos, goal_at);
            if (std::getenv("RB_BOT_DEBUG") && frame_ % 30 == 0)
                std::fprintf(stderr, "bot %.1f %s pos %s dir (%.2f %.2f) yaw %.1f want %.1f d %.1f path %d\n", now, step_.c_str(), describe_point(pos).c_str(), dir.x, dir.z, yaw_of(aim), yaw_of(dir), goal_d, int(static_cast<MeshNavigation&>(*nav_).on_path()));
            float yaw_err = delta_angle(yaw_of(aim), yaw_of(dir));
            feed_look(yaw_err, -pitch_of(aim));
            if (std::fabs(yaw_err) < 45) move_y = 1;
            sprint = goal_d > 15 && std::fabs(yaw_err) < 20;
            // Progress: closer to this goal than ever before. A goal that cannot be got
            // nearer for a while is left alone for a minute (another way, another goal).
            auto best = std::find_if(best_d_.begin(), best_d_.end(), [&](auto& b) { return b.key == goal_key; });
            if (best == best_d_.end()) {
                best_d_.push_back({goal_key, goal_d, now});
                progress_time_ = now;
            } else if (goal_d < best->dist - 1.0f) {
                best->dist = goal_d;
                best->at = now;
                progress_time_ = now;
            } else if (now - best->at > k_give_up_goal) {
                given_up_.push_back({goal_key, now + 60});
                best->at = now;
            }
        } else {
            feed_look(0, 0);
        }
    }
    // Without progress: step aside and hop, then give up.
    if (now - progress_time_ > k_stuck_after) {
        finish("stuck", describe_point(pos) + " trying " + step_ + ": no progress for " +
                            std::to_string(static_cast<int>(k_stuck_after)) + " s");
        done_ = true;
        return;
    }
    // Stuck in place: hardly moved in the last two seconds while trying to walk.
    if (now - moved_at_ > 2.0) {
        still_ = flat(pos - progress_pos_).length() < 1.0f;
        progress_pos_ = pos;
        moved_at_ = now;
    }
    if (now - progress_time_ > k_unstick_after && still_ && !enemy && now > unstick_until_) {
        unstick_until_ = now + 1.0;
        unstick_dir_ = unit(rng_) < 0 ? -1.0f : 1.0f;
    }
    if (now < unstick_until_) {
        move_x = unstick_dir_;
        move_y = -0.3f;
        jump = std::fmod(now, 0.5) < 0.05;
    }
    TouchInput::feed_axis("Joystick Move X", move_x);
    TouchInput::feed_axis("Joystick Move Y", move_y);
    TouchInput::feed_button("Fire", fire);
    TouchInput::feed_button("Zoom", zoom);
    TouchInput::feed_button("Reload", reload);
    TouchInput::feed_button("Sprint", sprint);
    TouchInput::feed_button("Jump", jump);
    TouchInput::feed_button("Crouch", crouch);
    crouched_ = crouch;
    TouchInput::feed_button("Melee Attack", knife);
    TouchInput::feed_button("Throw Grenade", grenade);
    if (grenade && std::getenv("RB_BOT_DEBUG")) std::fprintf(stderr, "GRENADE %.1f at %s %s\n", now, step_.c_str(), enemy ? describe_point(enemy->cd->game_object().transform().position()).c_str() : "");
    if (fire) ++fire_frames_;
}

}  // namespace rb
