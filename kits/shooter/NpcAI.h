// The brain of a non-player character: enemy soldiers and the companion.
//
// An enemy idles or patrols its waypoints until it sees an opponent (inside its view cone
// and range, with a clear line of sight) or hears a shot; then it turns, closes in to its
// preferred range and shoots in bursts with finite accuracy, and when the opponent gets
// away it searches the last place it saw them before going back to its round. An ally
// (the companion) does the same against enemies; with `follow_player` on it also keeps
// near the player and only fights what is close to them.
//
// Characters move as kinematic capsules over the level (they pass through each other and
// the player, and steer apart instead). Where the level has a navigation mesh they follow
// its paths round walls, through doors and up stairs; off it, or without one, they head
// straight for where they are going. The root sits at the feet and carries this, a
// CharacterDamage and hit-zone children.
//
// Scene fields (defaults in brackets):
//   faction [enemy]: enemy | ally
//   follow_player [false], follow_distance [3] m, leash [12] m: how far an ally fights from
//       the player
//   waypoints: the patrol round (none: idle where it stands); patrol_wait [1.5] s
//   walk_speed, run_speed [1.8, 4.0] m/s; turn_speed [300] degrees/s
//   sight_range [35] m, view_angle [120] degrees (the whole cone), eye_height [1.6] m
//   hearing_range [45] m (a shot is heard within the lesser of this and its noise radius)
//   preferred_range [10], attack_range [28] m
//   damage [6] per hit, fire_interval [0.14] s, burst [3] shots, burst_pause [1.4] s,
//   inaccuracy [6] degrees (cone half-angle; doubled while moving itself, wider against a
//   moving target and for the first burst at a new sighting), reaction_time [0.6] s before
//   that first burst
//   search_time [6] s; fire_sound ["gunshot"]; spot_voice ["enemy_spot"], hurt_voice
//   ["enemy_hurt"]: the voice heard from the character (empty for none)
//   guard_radius [0] m: above 0, a guard keeps within this distance of its post (where it
//       starts): alerted or fighting it turns and shoots from there but never leaves it
//   cover_range [12] m: in a fight, takes the nearest free cover point (CoverPoint,
//       engine/nav/Cover.h) this close that hides it from its opponent, and fights from there;
//       0: never takes cover
//   waiting [false]: lies in wait (an ambush): sees, hears and does nothing until woken
//       (`wake`) or hurt
// Run-time fields: state, saw_target, has_fired, shots_fired, in_cover.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "kits/shooter/Shooter.h"

namespace rb {

class FpsPlayer;

enum class Faction { enemy, ally };
enum class NpcState { idle, patrol, alert, chase, follow, march };

class CoverPoint;

class NpcAI : public Component {
public:
    // Room for a usual path from the start, not when the first one is searched mid-fight
    // (a group switched on late, a wave's soldier).
    NpcAI() { path_.reserve(32); }
    Faction faction = Faction::enemy;
    bool follow_player = false;
    float follow_distance = 3;
    float leash = 12;
    std::vector<TransformRef> waypoints;
    float patrol_wait = 1.5f;
    float walk_speed = 1.8f;
    float run_speed = 4.0f;
    float turn_speed = 300;
    float sight_range = 35;
    float view_angle = 120;
    float eye_height = 1.6f;
    float hearing_range = 45;
    float preferred_range = 10;
    float attack_range = 28;
    float damage = 6;
    float fire_interval = 0.14f;
    int32_t burst = 3;
    float burst_pause = 1.4f;
    float inaccuracy = 6;
    float reaction_time = 0.6f;
    float search_time = 6;
    std::string fire_sound = "gunshot";
    std::string spot_voice = "enemy_spot";  // called out on first sight of the player
    std::string hurt_voice = "enemy_hurt";
    float guard_radius = 0;
    float cover_range = 12;
    bool waiting = false;

    // Run-time state.
    NpcState state = NpcState::idle;
    bool saw_target = false;  // has seen an opponent at least once
    bool has_fired = false;   // has shot at one at least once
    int32_t shots_fired = 0;
    bool in_cover = false;    // at the cover point it holds

    void on_enable() override;
    void on_disable() override;
    void start() override;
    void update() override;

    // A hit taken: turn towards where it came from and go and look.
    void on_hit(const DamageInfo& info);
    // Everyone of the other side within earshot of a shot at `pos` goes to look.
    static void hear_noise(Scene& scene, const Vec3& pos, float radius, const GameObject& source);
    // The characters with a brain that are live now, in the order they became so.
    static const std::vector<NpcAI*>& all();

    bool can_see(const GameObject& target, const Vec3& target_point) const;
    Vec3 eye_position() const;
    void FollowPlayer(bool on) { follow_player = on; }
    // Ends a wait: looks about at once and goes to see what is at `toward`.
    void wake(const Vec3& toward);
    // Runs the points in order (state march), fighting whatever it meets; at the end goes
    // for where the player is.
    void march(std::vector<Vec3> route);
    // The cover point held now (null when none).
    const CoverPoint* cover() const;

    template <class T>
    static void describe_fields(ClassBuilder<T>& c);
    static void describe(ClassBuilder<NpcAI>& c) { describe_fields(c); }

private:
    struct Opponent {
        GameObject* object = nullptr;
        Vec3 point;       // where to look and shoot: the body's centre
        float distance = 0;
    };
    void perceive();
    bool find_opponent(Opponent& out) const;
    GameObject* player_object() const;
    bool opponent_alive(const GameObject& o) const;
    Vec3 opponent_point(const GameObject& o) const;
    void think(float dt);
    void shoot(float dt, const Vec3& target_point);
    void fire_once(const Vec3& target_point);
    bool walk_towards(const Vec3& point, float speed, float stop_distance, float dt);
    void turn_towards(const Vec3& point, float dt);
    void keep_on_ground(float dt);
    Vec3 way_towards(const Vec3& pos, const Vec3& goal, float dt);
    Vec3 separation() const;
    // Up against a comrade of its side who already searches nearer `spot`: the crowd round
    // the spot is as near as it gets, and it searches from where it stands.
    bool crowd_searching(const Vec3& spot) const;
    void alert_to(const Vec3& pos);
    const CoverPoint* take_cover(const Vec3& threat, float dt);
    void leave_cover();

    mutable CompRef<FpsPlayer> player_;
    ObjectRef target_;
    Vec3 target_point_;
    Vec3 last_known_;
    bool target_visible_ = false;
    float perceive_timer_ = 0;
    float reaction_left_ = 0;
    float burst_timer_ = 0;
    bool first_burst_ = true;
    int32_t burst_left_ = 0;
    float search_left_ = 0;
    float wait_left_ = 0;
    size_t waypoint_ = 0;
    float fall_speed_ = 0;
    bool moving_ = false;
    bool searching_ = false;  // alert, and come as near the spot as it gets
    bool grounded_ = false;
    Vec3 ground_pos_;
    Vec3 post_;
    float ground_check_left_ = 0;
    // The way on the navigation mesh: corners from where it was worked out, the one headed
    // for, and what it was worked out for.
    std::vector<Vec3> path_;
    size_t corner_ = 0;
    Vec3 path_goal_;
    float repath_left_ = 0;
    const void* path_mesh_ = nullptr;
    std::vector<Vec3> march_;
    size_t march_next_ = 0;
    CompRef<CoverPoint> cover_;
    float cover_check_left_ = 0;
};

template <class T>
void NpcAI::describe_fields(ClassBuilder<T>& c) {
    c.enum_field("faction", &NpcAI::faction, {{"enemy", Faction::enemy}, {"ally", Faction::ally}});
    c.field("follow_player", &NpcAI::follow_player);
    c.field("follow_distance", &NpcAI::follow_distance);
    c.field("leash", &NpcAI::leash);
    c.field("waypoints", &NpcAI::waypoints);
    c.field("patrol_wait", &NpcAI::patrol_wait);
    c.field("walk_speed", &NpcAI::walk_speed);
    c.field("run_speed", &NpcAI::run_speed);
    c.field("turn_speed", &NpcAI::turn_speed);
    c.field("sight_range", &NpcAI::sight_range);
    c.field("view_angle", &NpcAI::view_angle);
    c.field("eye_height", &NpcAI::eye_height);
    c.field("hearing_range", &NpcAI::hearing_range);
    c.field("preferred_range", &NpcAI::preferred_range);
    c.field("attack_range", &NpcAI::attack_range);
    c.field("damage", &NpcAI::damage);
    c.field("fire_interval", &NpcAI::fire_interval);
    c.field("burst", &NpcAI::burst);
    c.field("burst_pause", &NpcAI::burst_pause);
    c.field("inaccuracy", &NpcAI::inaccuracy);
    c.field("reaction_time", &NpcAI::reaction_time);
    c.field("search_time", &NpcAI::search_time);
    c.field("fire_sound", &NpcAI::fire_sound);
    c.field("spot_voice", &NpcAI::spot_voice);
    c.field("hurt_voice", &NpcAI::hurt_voice);
    c.field("guard_radius", &NpcAI::guard_radius);
    c.field("cover_range", &NpcAI::cover_range);
    c.field("waiting", &NpcAI::waiting);
    c.enum_field("state", &NpcAI::state,
                 {{"idle", NpcState::idle}, {"patrol", NpcState::patrol}, {"alert", NpcState::alert},
                  {"chase", NpcState::chase}, {"follow", NpcState::follow}, {"march", NpcState::march}});
    c.runtime_field("saw_target", &NpcAI::saw_target);
    c.runtime_field("has_fired", &NpcAI::has_fired);
    c.runtime_field("shots_fired", &NpcAI::shots_fired);
    c.runtime_field("in_cover", &NpcAI::in_cover);
    c.op("FollowPlayer", &NpcAI::FollowPlayer);
}

}  // namespace rb
