// The bot: a player made of code. It plays from the main menu through the same input a player
// has: the move and look sticks (turning no faster than a hand on a stick, after a reaction
// time and with an aiming error), the fire, aim, reload, grenade, crouch, jump and sprint
// buttons, and clicks on the UI buttons it can see. It reads the screen as a player does
// (which panels are up, where the enemies and the marked zones are) and never calls the
// game's operations or changes its state.
//
// Per level it reports one line: result, game seconds, kills, shots, hits, accuracy, damage
// taken, deaths, objective steps done, and where and why it got stuck.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/bot/BotNavigation.h"
#include "engine/core/Math.h"

namespace rb {

class GameObject;
class Scene;
class FpsPlayer;
class CoverPoint;

struct BotTarget {
    enum Kind { one, all, survival } kind = one;
    int level = 1;  // level: the level; all: the first level
    int waves = 0;  // survival
    // "7", "all", "survival:10"
    static bool parse(const std::string& text, BotTarget& out, std::string& error);
    std::string str() const;
};

struct BotLevelReport {
    std::string name;  // "level 3", "survival 10"
    std::string result = "stuck";  // complete, failed, stuck
    double seconds = 0;
    int kills = 0, shots = 0, hits = 0, deaths = 0, steps = 0;
    float damage = 0;
    std::string stuck;  // where and why
    std::string line() const;
};

class Bot {
public:
    Bot(BotTarget target, uint64_t seed);
    ~Bot();

    // Once before every frame: looks at the scene, feeds the input and clicks.
    void before_frame();
    bool done() const { return done_; }
    const std::vector<BotLevelReport>& reports() const { return reports_; }
    bool all_complete() const;
    // The table header printed above the report lines.
    static std::string header();

private:
    void menu(Scene& sc);
    void level(Scene& sc);
    void fight_and_move(Scene& sc, FpsPlayer& pl);
    bool handle_panels(Scene& sc);
    bool click(Scene& sc, const char* path_or_name);
    void release_all();
    void finish(const std::string& result, const std::string& why = {});
    void start_level(const std::string& name);
    void start_attempt();
    void feed_look(float yaw_err, float pitch_err);
    bool given_up(uint64_t key, double now) const;
    Vec3 shelter(Scene& sc, const Vec3& pos, const Vec3& enemy_at, float enemy_dist);
    const CoverPoint* take_cover(const Vec3& pos, const Vec3& enemy_at);

    BotTarget target_;
    std::mt19937_64 rng_;
    std::unique_ptr<BotNavigation> nav_;
    int current_level_ = 0;
    bool done_ = false;
    bool in_level_ = false;
    int wait_frames_ = 0;  // UI reaction: frames before the next click
    bool store_seen_ = false;  // walked through the store's guns
    int best_gun_ = 0;         // the best gun seen owned there
    uint64_t frame_ = 0;
    std::vector<BotLevelReport> reports_;
    BotLevelReport cur_;
    // Level state
    double level_start_ = 0;
    float last_hp_ = 0;
    int shots_seen_ = 0;
    int32_t mag_seen_ = -1;
    int kills_at_start_ = 0;
    uint64_t target_id_ = 0;
    double target_seen_at_ = -1;
    double target_last_seen_ = -1;
    double target_hit_at_ = 0;  // when the target was last hurt (or taken on)
    float target_hp_ = 0;
    Vec2 aim_error_;  // degrees
    Vec3 progress_pos_;
    struct Nearest {
        uint64_t key;  // a zone or an enemy
        float dist;    // the nearest it has been got to
        double at;     // when
    };
    std::vector<Nearest> best_d_;
    std::vector<std::pair<uint64_t, double>> given_up_;  // goals left alone until then
    double progress_time_ = 0;
    double unstick_until_ = 0;
    float unstick_dir_ = 1;
    std::vector<uint64_t> touched_;  // objective zones reached
    std::vector<uint64_t> taken_;    // supply panel buttons pressed
    std::string step_;               // what it is trying to do
    std::string last_death_;
    bool failed_seen_ = false;
    uint64_t attempt_player_ = 0;          // the player body of this attempt
    int kills_before_ = 0;                 // kills of earlier attempts
    // What it has seen of each enemy: hit points (to count hits), shots (muzzle flashes) and
    // how much harm it has done (to pick whom to shoot first).
    struct Foe {
        uint64_t key;
        float hp;
        int shots;
        float threat;
        bool other_part;  // aimed at by the part that is not the first choice
        bool stand;       // crouched, it drops out of sight
    };
    bool crouched_ = false;
    std::vector<Foe> foes_;
    Foe& foe(uint64_t key, float hp);
    float hurt_ = 0;        // hit points lost this frame
    int zones_done_ = 0;    // mission zones walked into this try
    std::vector<Vec3> trail_;             // where it stood with nobody in sight, lately
    std::vector<uint64_t> health_left_;   // opened boxes whose health pack it left
    const CoverPoint* cover_ = nullptr;   // the cover it fights from
    double next_grenade_ = 0;             // no other throw before then
    std::vector<uint64_t> boxes_;          // supply boxes opened this attempt
    bool fire_ = false;
    int fire_frames_ = 0;
    int select_held_ = -1;  // the number key held down, if any
    int hits_seen_ = 0;     // hits at the last progress
    double moved_at_ = 0;  // when progress_pos_ was taken
    bool still_ = false;   // hardly moved since the time before
};

}  // namespace rb
