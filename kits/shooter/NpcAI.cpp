#include "kits/shooter/NpcAI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/Encounters.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/sound/Sound.h"

namespace rb {

namespace {

// Looking is the costly part (a ray per opponent), so it happens a few times a second,
// each character on its own phase.
constexpr float k_perceive_interval = 0.2f;
// Anything this close is noticed whichever way the character faces.
constexpr float k_touch_range = 2.0f;
// The body's sweep leaves out its lowest part so that kerbs and steps do not stop it; the
// ground ray then lifts it onto them.
constexpr float k_body_radius = 0.3f;
constexpr float k_body_bottom = 0.35f;
constexpr float k_body_top = 1.8f;
constexpr float k_max_step = 0.5f;
constexpr float k_personal_space = 0.9f;
constexpr float k_aim_tolerance = 12;  // degrees off the target at which it still shoots

// The cover search's working list, nearest candidate first; kept between searches.
std::vector<std::pair<float, CoverPoint*>>& cover_candidates() {
    static thread_local std::vector<std::pair<float, CoverPoint*>> near;
    return near;
}

std::vector<NpcAI*>& registry() {
    static std::vector<NpcAI*> r = [] {
        std::vector<NpcAI*> v;
        v.reserve(256);  // the waves that pile in are listed without growing it
        return v;
    }();
    return r;
}

// Bumped whenever a character joins or leaves the registry.
uint64_t& registry_revision() {
    static uint64_t r = 0;
    return r;
}

// The registry split by side, in registry order, as it stood at this frame's first look-up:
// looking for opponents then costs a character the other side only, not the whole crowd
// (a thousand enemies looking for the player and a companion).
struct Sides {
    uint64_t frame = UINT64_MAX;
    uint64_t revision = UINT64_MAX;
    std::vector<NpcAI*> enemies, allies;

    const std::vector<NpcAI*>& of(Faction f) {
        if (frame != Time::frame_count() || revision != registry_revision()) {
            frame = Time::frame_count();
            revision = registry_revision();
            enemies.clear();
            allies.clear();
            for (NpcAI* n : registry()) (n->faction == Faction::enemy ? enemies : allies).push_back(n);
        }
        return f == Faction::enemy ? enemies : allies;
    }
};

Sides& sides() {
    static Sides s;
    return s;
}

// Where every character stood at the start of this frame's first look-up, in cells of
// personal space, so that keeping apart costs each one its few neighbours and not the crowd.
// Buckets by a hash of the cell, each bucket's characters side by side (a dense crowd reads
// a few short runs, not a chain scattered over memory); the buffers are kept from frame to
// frame.
struct Crowd {
    static constexpr uint32_t k_buckets = 4096;
    static constexpr float k_cell = k_personal_space;
    uint64_t frame = UINT64_MAX;
    const Scene* scene = nullptr;
    size_t count = 0;
    std::vector<uint32_t> start = std::vector<uint32_t>(k_buckets + 1, 0);  // bucket b: [start[b], start[b + 1])
    std::vector<uint32_t> of;  // each listed character's bucket, in registry order
    std::vector<Vec3> pos;
    std::vector<const NpcAI*> who;
    std::vector<Vec3> listed_pos;
    std::vector<const NpcAI*> listed_who;

    static int cell(float v) { return static_cast<int>(std::floor(v / k_cell)); }
    static uint32_t bucket(int cx, int cz) {
        return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & (k_buckets - 1);
    }
    void refresh(const Scene& s) {
        if (frame == Time::frame_count() && scene == &s && count == registry().size()) return;
        frame = Time::frame_count();
        scene = &s;
        count = registry().size();
        listed_pos.clear();
        listed_who.clear();
        of.clear();
        std::fill(start.begin(), start.end(), 0u);
        for (const NpcAI* n : registry()) {
            if (&n->scene() != &s) continue;
            Vec3 p = n->transform().position();
            if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
            uint32_t b = bucket(cell(p.x), cell(p.z));
            of.push_back(b);
            ++start[b + 1];
            listed_pos.push_back(p);
            listed_who.push_back(n);
        }
        for (uint32_t b = 0; b < k_buckets; ++b) start[b + 1] += start[b];
        pos.resize(listed_pos.size());
        who.resize(listed_who.size());
        // Placed bucket by bucket, in registry order within each (start[b] ends as the next
        // bucket's first and is put back below).
        for (size_t i = 0; i < of.size(); ++i) {
            uint32_t at = start[of[i]]++;
            pos[at] = listed_pos[i];
            who[at] = listed_who[i];
        }
        for (uint32_t b = k_buckets; b > 0; --b) start[b] = start[b - 1];
        start[0] = 0;
    }
    // Calls f(character, position) for every other character in the 3 x 3 cells around p,
    // until f returns true (then so does this).
    template <class F>
    bool around(const Vec3& p, const NpcAI* self, F&& f) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
        uint32_t seen[9];
        int n = 0;
        const int cx = cell(p.x), cz = cell(p.z);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                uint32_t b = bucket(cx + dx, cz + dz);
                if (std::find(seen, seen + n, b) != seen + n) continue;  // two cells, one bucket
                seen[n++] = b;
                for (uint32_t i = start[b], e = start[b + 1]; i < e; ++i)
                    if (who[i] != self && f(*who[i], pos[i])) return true;
            }
        return false;
    }
};

Crowd& crowd() {
    static Crowd c;
    return c;
}

// How often a walking character looks for its way again, and how near a path's corner it
// must come before heading for the next.
constexpr float k_repath_interval = 1.0f;
constexpr float k_corner_reach = 0.35f;
// Grounded and unmoved, a character looks at the ground again this often (something
// under it may have gone).
constexpr float k_ground_recheck = 0.5f;

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

bool part_of(const GameObject* o, const GameObject& whole) {
    for (; o; o = o->parent())
        if (o == &whole) return true;
    return false;
}

}  // namespace

const std::vector<NpcAI*>& NpcAI::all() { return registry(); }

void NpcAI::on_enable() {
    registry().push_back(this);
    ++registry_revision();
    perceive_timer_ = Random::range(0.0f, k_perceive_interval);
}

void NpcAI::on_disable() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    ++registry_revision();
    moving_ = false;
    leave_cover();
}

void NpcAI::start() {
    post_ = transform().position();
    // The cover search's candidates: room for every point of the level, made as the first
    // soldier starts rather than in the first search of a fight.
    if (cover_candidates().capacity() < CoverPoint::all().size()) cover_candidates().reserve(CoverPoint::all().size() + 16);
    if (state == NpcState::march) return;  // sent on its way as it came on
    state = faction == Faction::ally && follow_player ? NpcState::follow
            : waypoints.empty()                       ? NpcState::idle
                                                      : NpcState::patrol;
}

Vec3 NpcAI::eye_position() const { return transform().position() + Vec3{0, eye_height, 0}; }

GameObject* NpcAI::player_object() const {
    // Finding a component by class walks the whole scene: remember the player once found.
    if (!player_) player_ = CompRef<FpsPlayer>(scene().find_component<FpsPlayer>());
    FpsPlayer* p = player_.get();
    return p && p->game_object().active_in_hierarchy() ? &p->game_object() : nullptr;
}

bool NpcAI::opponent_alive(const GameObject& o) const {
    if (!o.active_in_hierarchy() || o.destroying()) return false;
    if (auto* p = o.get_component<FpsPlayer>()) return !p->dead;
    if (auto* c = o.get_component<CharacterDamage>()) return c->alive();
    return false;
}

Vec3 NpcAI::opponent_point(const GameObject& o) const {
    if (auto* p = o.get_component<FpsPlayer>()) return p->body_centre();
    if (auto* ai = o.get_component<NpcAI>()) return o.transform().position() + Vec3{0, ai->eye_height * 0.7f, 0};
    return o.transform().position() + Vec3{0, 1.1f, 0};
}

bool NpcAI::can_see(const GameObject& target, const Vec3& target_point) const {
    Vec3 eye = eye_position();
    Vec3 d = target_point - eye;
    float dist = d.length();
    if (dist < 1e-4f) return true;
    RaycastHit hit;
    if (!raycast_past(game_object(), eye, d, dist + 0.5f, hit, k_mask_sight)) return false;
    return part_of(hit.object, target);
}

bool NpcAI::find_opponent(Opponent& out) const {
    const Vec3 eye = eye_position();
    const Vec3 fwd = flat(transform().forward()).normalized();
    const float cos_half = std::cos(view_angle * 0.5f * k_deg2rad);
    GameObject* player = player_object();
    bool found = false;
    auto consider = [&](GameObject& o) {
        if (!opponent_alive(o)) return;
        Vec3 point = opponent_point(o);
        float d = distance(eye, point);
        if (d > sight_range || (found && d >= out.distance)) return;
        Vec3 to = flat(point - eye);
        if (d > k_touch_range && to.length_sq() > 1e-6f && dot(fwd, to.normalized()) < cos_half) return;
        // A companion at the player's side only takes on what threatens them.
        if (faction == Faction::ally && follow_player && player &&
            distance(o.transform().position(), player->transform().position()) > leash)
            return;
        if (!can_see(o, point)) return;
        out = {&o, point, d};
        found = true;
    };
    if (faction == Faction::enemy && player) consider(*player);
    const Faction other_side = faction == Faction::enemy ? Faction::ally : Faction::enemy;
    for (NpcAI* other : sides().of(other_side))
        if (other != this && other->faction != faction && &other->scene() == &scene()) consider(other->game_object());
    return found;
}

void NpcAI::perceive() {
    Opponent o;
    if (find_opponent(o)) {
        if (!target_visible_ || target_.get() != o.object) {
            reaction_left_ = reaction_time;
            first_burst_ = true;
            // An enemy that spots the player calls out (once per sighting, not every look).
            if (state != NpcState::chase && faction == Faction::enemy && !spot_voice.empty())
                Sound::play_at(spot_voice, eye_position());
        }
        target_ = o.object->ref();
        target_point_ = o.point;
        last_known_ = o.object->transform().position();
        target_visible_ = true;
        saw_target = true;
        state = NpcState::chase;
        return;
    }
    target_visible_ = false;
    if (state == NpcState::chase) {
        state = NpcState::alert;
        search_left_ = search_time;
    }
}

void NpcAI::alert_to(const Vec3& pos) {
    if (waiting || (state == NpcState::chase && target_visible_)) return;
    if (faction == Faction::ally && follow_player)
        if (GameObject* p = player_object(); p && distance(pos, p->transform().position()) > leash) return;
    last_known_ = pos;
    state = NpcState::alert;
    search_left_ = search_time;
}

void NpcAI::on_hit(const DamageInfo& info) {
    if (!hurt_voice.empty()) Sound::play_at(hurt_voice, eye_position(), 0.9f);
    waiting = false;
    alert_to(info.attacker_position);
    perceive_timer_ = 0;  // look for the attacker at once
}

void NpcAI::wake(const Vec3& toward) {
    waiting = false;
    alert_to(toward);
    perceive_timer_ = 0;
}

void NpcAI::march(std::vector<Vec3> route) {
    waiting = false;
    march_ = std::move(route);
    march_next_ = 0;
    if (state != NpcState::chase) state = NpcState::march;
}

const CoverPoint* NpcAI::cover() const { return cover_.get(); }

void NpcAI::leave_cover() {
    if (CoverPoint* c = cover_.get()) c->release(this);
    cover_ = {};
    in_cover = false;
}

const CoverPoint* NpcAI::take_cover(const Vec3& threat, float dt) {
    if (cover_range <= 0) return nullptr;
    cover_check_left_ -= dt;
    CoverPoint* held = cover_.get();
    if (held && !held->game_object().active_in_hierarchy()) {
        leave_cover();
        held = nullptr;
    }
    if (cover_check_left_ > 0) return held;
    cover_check_left_ = 1.5f;
    const Vec3 pos = transform().position();
    // Keep the point held while it still hides from where the threat is now.
    if (held && distance(held->transform().position(), threat) <= attack_range && held->hides_from(threat)) return held;
    leave_cover();
    // Nearest first; each candidate costs a ray, so only the few nearest are tried.
    auto& near = cover_candidates();
    near.clear();
    for (CoverPoint* c : CoverPoint::all()) {
        if (&c->scene() != &scene() || (c->holder() && c->holder() != this)) continue;
        Vec3 cp = c->transform().position();
        float d = flat(cp - pos).length();
        float td = flat(threat - cp).length();
        if (d > cover_range || td > attack_range || td < 3.0f || std::fabs(cp.y - pos.y) > 2.0f) continue;
        near.emplace_back(d, c);
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < near.size() && i < 4; ++i)
        if (near[i].second->hides_from(threat) && near[i].second->claim(this)) {
            cover_ = CompRef<CoverPoint>(near[i].second);
            return near[i].second;
        }
    return nullptr;
}

void NpcAI::hear_noise(Scene& scene, const Vec3& pos, float radius, const GameObject& source) {
    // The player's shots count as the allies' side.
    Faction side = Faction::ally;
    if (auto* ai = source.get_component<NpcAI>()) side = ai->faction;
    for (NpcAI* npc : registry()) {
        if (&npc->scene() != &scene || npc->faction == side) continue;
        if (distance(npc->transform().position(), pos) <= std::min(radius, npc->hearing_range)) npc->alert_to(pos);
    }
}

void NpcAI::update() {
    const float dt = Time::delta_time();
    if (!(dt > 0)) return;
    if (auto* cd = get_component<CharacterDamage>(); cd && !cd->alive()) {
        if (cover_) leave_cover();
        return;
    }
    if (waiting) return;
    perceive_timer_ -= dt;
    if (perceive_timer_ <= 0) {
        perceive();
        perceive_timer_ += k_perceive_interval;
        if (perceive_timer_ <= 0) perceive_timer_ = k_perceive_interval;
    }
    think(dt);
    keep_on_ground(dt);
}

void NpcAI::think(float dt) {
    moving_ = false;
    searching_ = false;
    GameObject* player = player_object();
    auto fallback = [&] {
        return faction == Faction::ally && follow_player ? NpcState::follow
               : waypoints.empty()                       ? NpcState::idle
                                                         : NpcState::patrol;
    };
    if ((state == NpcState::idle || state == NpcState::patrol) && faction == Faction::ally && follow_player)
        state = NpcState::follow;
    if (state == NpcState::follow && !(faction == Faction::ally && follow_player)) state = fallback();

    switch (state) {
        case NpcState::chase: {
            GameObject* t = target_.get();
            if (!t || !opponent_alive(*t)) {
                target_ = {};
                target_visible_ = false;
                state = fallback();
                burst_left_ = 0;
                break;
            }
            target_point_ = opponent_point(*t);
            turn_towards(target_point_, dt);
            Vec3 tpos = t->transform().position();
            bool leashed = faction == Faction::ally && follow_player && player &&
                           distance(transform().position(), player->transform().position()) > leash;
            const CoverPoint* cover = leashed ? nullptr : take_cover(target_point_, dt);
            in_cover = false;
            if (leashed)
                walk_towards(player->transform().position(), run_speed, follow_distance, dt);
            else if (cover)
                in_cover = walk_towards(cover->transform().position(), run_speed, 0.3f, dt);
            else if (flat(tpos - transform().position()).length() > preferred_range)
                walk_towards(tpos, run_speed, preferred_range, dt);
            shoot(dt, target_point_);
            break;
        }
        case NpcState::alert:
            searching_ = crowd_searching(last_known_) || walk_towards(last_known_, run_speed, 1.0f, dt);
            if (searching_) {
                // Look around where the trouble was before giving up.
                transform().rotate({0, 90 * dt, 0}, Space::world);
                search_left_ -= dt;
                if (search_left_ <= 0) state = fallback();
            } else {
                turn_towards(last_known_, dt);
            }
            break;
        case NpcState::patrol: {
            if (waypoints.empty()) {
                state = NpcState::idle;
                break;
            }
            waypoint_ %= waypoints.size();
            GameObject* wp = waypoints[waypoint_].object();
            if (!wp) {
                ++waypoint_;
                break;
            }
            Vec3 goal = wp->transform().position();
            if (walk_towards(goal, walk_speed, 0.4f, dt)) {
                wait_left_ += dt;
                if (wait_left_ >= patrol_wait) {
                    wait_left_ = 0;
                    waypoint_ = (waypoint_ + 1) % waypoints.size();
                }
            } else {
                turn_towards(goal, dt);
            }
            break;
        }
        case NpcState::follow:
            if (player) {
                Vec3 ppos = player->transform().position();
                float d = flat(ppos - transform().position()).length();
                if (d > follow_distance + 1.0f) {
                    walk_towards(ppos, d > 8 ? run_speed : walk_speed, follow_distance, dt);
                    turn_towards(ppos, dt);
                }
            }
            break;
        case NpcState::march:
            if (march_next_ >= march_.size()) {
                if (player) alert_to(player->transform().position());
                else state = fallback();
                break;
            }
            if (walk_towards(march_[march_next_], run_speed, 0.8f, dt)) ++march_next_;
            else turn_towards(march_[march_next_], dt);
            break;
        case NpcState::idle: break;
    }
    if (state != NpcState::chase && cover_) leave_cover();
}

void NpcAI::shoot(float dt, const Vec3& target_point) {
    if (reaction_left_ > 0) {
        reaction_left_ -= dt;
        return;
    }
    burst_timer_ -= dt;
    if (!target_visible_ || distance(eye_position(), target_point) > attack_range) return;
    float facing = std::fabs(delta_angle(transform().euler_angles().y, yaw_of(target_point - transform().position())));
    if (facing > k_aim_tolerance || burst_timer_ > 0) return;
    if (burst_left_ <= 0) burst_left_ = std::max(1, burst);
    fire_once(target_point);
    --burst_left_;
    if (burst_left_ <= 0) first_burst_ = false;
    burst_timer_ = burst_left_ > 0 ? fire_interval : burst_pause * Random::range(0.7f, 1.3f);
}

void NpcAI::fire_once(const Vec3& target_point) {
    Vec3 eye = eye_position();
    // Finite accuracy: worse on the move, against a target on the move, and while still
    // finding the range.
    float cone = inaccuracy * (moving_ ? 2.0f : 1.0f) * (first_burst_ ? 1.6f : 1.0f);
    if (GameObject* t = target_.get())
        if (auto* p = t->get_component<FpsPlayer>()) cone *= 1 + 0.12f * p->velocity().length();
    Vec3 dir = spread_direction((target_point - eye).normalized(), cone);
    RaycastHit hit;
    if (raycast_past(game_object(), eye, dir, attack_range * 1.5f, hit, k_mask_sight)) {
        GameObject& struck = *hit.object;
        DamageTarget t = find_damage_target(struck);
        // The player's own body shows no puff: the damage direction says enough.
        if (!t.player) Feedback::impact(hit.point, hit.normal, Feedback::surface_of(struck, hit.normal));
        // Only the other side is hurt: the player's body, or an opponent's hit zone.
        bool hostile = false;
        if (t.player) hostile = faction == Faction::enemy;
        else if (t.character && struck.compare_tag("Flesh")) {
            auto* ai = t.character->get_component<NpcAI>();
            hostile = ai ? ai->faction != faction : faction == Faction::ally;
        }
        if (hostile) {
            DamageInfo info;
            info.amount = damage * hit_zone_factor(struck, 1.5f);
            info.direction = dir;
            info.attacker_position = eye;
            info.attacker = game_object().ref();
            info.body_part = struck.ref();
            info.force = 2;
            t.take(info);
        }
    }
    if (!fire_sound.empty()) Sound::play_at(fire_sound, eye);
    Feedback::shot(eye + dir * 0.7f - Vec3{0, 0.15f, 0}, dir);
    has_fired = true;
    ++shots_fired;
    hear_noise(scene(), eye, 40, game_object());
}

void NpcAI::turn_towards(const Vec3& point, float dt) {
    Vec3 to = flat(point - transform().position());
    if (to.length_sq() < 1e-6f) return;
    float yaw = transform().euler_angles().y;
    float diff = delta_angle(yaw, yaw_of(to));
    float step = std::clamp(diff, -turn_speed * dt, turn_speed * dt);
    transform().set_rotation(Quat::euler({0, yaw + step, 0}));
}

Vec3 NpcAI::separation() const {
    Vec3 push;
    Vec3 pos = transform().position();
    auto away_from = [&](const Vec3& other, float space) {
        Vec3 d = flat(pos - other);
        float l = d.length();
        if (l > 1e-4f && l < space) push += d / l * (1 - l / space);
    };
    Crowd& c = crowd();
    c.refresh(scene());
    c.around(pos, this, [&](const NpcAI&, const Vec3& other) {
        away_from(other, k_personal_space);
        return false;
    });
    if (GameObject* p = player_object()) away_from(p->transform().position(), k_personal_space + 0.4f);
    return push;
}

bool NpcAI::crowd_searching(const Vec3& spot) const {
    const Vec3 pos = transform().position();
    const float mine = flat(spot - pos).length();
    Crowd& c = crowd();
    c.refresh(scene());
    return c.around(pos, this, [&](const NpcAI& other, const Vec3& at) {
        return other.searching_ && other.faction == faction && flat(at - pos).length() < k_personal_space &&
               flat(spot - at).length() < mine;
    });
}

Vec3 NpcAI::way_towards(const Vec3& pos, const Vec3& goal, float dt) {
    const NavMesh* nav = Navigation::current();
    if (!nav) {
        path_.clear();
        return goal;
    }
    repath_left_ -= dt;
    if (nav != path_mesh_ || repath_left_ <= 0 || flat(goal - path_goal_).length_sq() > 4.0f) {
        path_mesh_ = nav;
        path_goal_ = goal;
        // Each on its own phase, without drawing on the game's random numbers (which decide
        // every shot of a seeded run).
        repath_left_ = k_repath_interval * (0.8f + 0.4f * static_cast<float>(game_object().id().index % 17) / 16.0f);
        corner_ = 1;
        // In the open the straight line is the way: no search.
        if (nav->straight(pos, goal) || !nav->find_path(pos, goal, path_)) path_.clear();
    }
    while (corner_ < path_.size() && flat(path_[corner_] - pos).length() < k_corner_reach) ++corner_;
    return corner_ < path_.size() ? path_[corner_] : goal;
}

bool NpcAI::walk_towards(const Vec3& wanted, float speed, float stop_distance, float dt) {
    Vec3 pos = transform().position();
    Vec3 point = wanted;
    if (guard_radius > 0) {
        // A guard goes no farther than the edge of its post towards what it wants.
        Vec3 off = flat(point - post_);
        float l = off.length();
        if (l > guard_radius) {
            point = post_ + off / l * guard_radius;
            stop_distance = std::min(stop_distance, 0.2f);
        }
    }
    Vec3 to = flat(point - pos);
    float d = to.length();
    // A step of exactly the distance left lands a rounding error short of the stop: that
    // counts as there (or it would step by nothing for ever).
    if (d <= stop_distance + 1e-3f) return true;
    Vec3 way = flat(way_towards(pos, point, dt) - pos);
    float wl = way.length();
    Vec3 dir = ((wl > 1e-4f ? way / wl : to / d) + separation()).normalized();
    float step = std::min(speed * dt, d - stop_distance);
    Vec3 delta = dir * step;
    const float h = k_body_top - k_body_bottom;
    auto centre = [&](const Vec3& feet) { return feet + Vec3{0, k_body_bottom + h * 0.5f, 0}; };
    RaycastHit hit;
    for (int i = 0; i < 2 && delta.length_sq() > 1e-10f; ++i) {
        Vec3 c = centre(pos);
        if (!Physics::sweep_capsule(c, c + delta, k_body_radius, h, hit, k_mask_level, &game_object())) {
            pos += delta;
            break;
        }
        float len = delta.length();
        float travel = std::max(0.0f, hit.distance - 0.02f);
        pos += delta / len * travel;
        Vec3 n = flat(hit.normal).normalized();
        Vec3 rest = delta * (1 - travel / len);
        delta = rest - n * dot(rest, n);
    }
    transform().set_position(pos);
    moving_ = true;
    return false;
}

void NpcAI::keep_on_ground(float dt) {
    Vec3 pos = transform().position();
    // Standing where it stood on the ground last time: no ray.
    ground_check_left_ -= dt;
    if (grounded_ && pos == ground_pos_ && ground_check_left_ > 0) return;
    const float g = std::max(0.0f, -Physics::gravity().y);
    RaycastHit hit;
    float reach = k_max_step + std::max(0.1f, fall_speed_ * dt + 0.05f);
    if (Physics::ground_ray(pos + Vec3{0, k_max_step, 0}, reach, hit, k_mask_level)) {
        pos.y = hit.point.y;
        fall_speed_ = 0;
        grounded_ = true;
        ground_pos_ = pos;
        ground_check_left_ = k_ground_recheck;
    } else {
        grounded_ = false;
        fall_speed_ = std::min(fall_speed_ + g * dt, 55.0f);
        pos.y -= fall_speed_ * dt;
    }
    transform().set_position(pos);
}

}  // namespace rb
