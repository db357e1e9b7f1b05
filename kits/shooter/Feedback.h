// What the fight shows and tells the player beyond the game state: impact particles, bullet
// holes, muzzle and explosion flashes, smoke, camera shake, the hit marker, where damage came
// from and the kill feed. The kit's weapons and characters report what happened; the desktop
// program draws it. Nothing here feeds back into the game, so headless runs (and their state
// hashes) play the same with or without it.
//
// Every record keeps its birth time and is read at its age, so nothing needs a per-frame
// update: a particle's position is its launch position, velocity and gravity at that age.
// The pools are fixed: a new record replaces the oldest, and nothing allocates in a fight.
// World effects age in game time (bullet time slows them); the HUD's markers in real time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace rb {

class GameObject;

enum class Surface : uint8_t { ground, wall, metal, flesh };

struct Particle {
    Vec3 origin, velocity;
    float born = -1e9f;  // game time
    float life = 0;      // seconds
    float size0 = 0.05f, size1 = 0.05f;  // metres across at birth and at death
    float gravity = 0;   // metres per second squared, downward (negative rises)
    Color color;         // alpha at birth; fades to 0
    bool glow = false;   // added to the picture (sparks, flashes) rather than laid over it
};

struct Decal {
    Vec3 point, normal;
    float born = -1e9f;
    float size = 0.12f;
    Surface surface = Surface::wall;
};

struct Flash {
    Vec3 point;
    Color color;  // times intensity
    float range = 0;
    float born = -1e9f;
    float life = 0;
};

struct DamageMark {
    Vec3 from;            // where the attack came from (world)
    float born = -1e9f;   // real time
    float strength = 0;   // 0..1
};

struct KillLine {
    char text[64] = {};
    float born = -1e9f;  // real time
    bool head = false;
};

struct FeedbackState {
    static constexpr int k_particles = 768;
    static constexpr int k_decals = 96;
    static constexpr int k_flashes = 8;
    static constexpr int k_marks = 4;
    static constexpr int k_kills = 4;
    std::array<Particle, k_particles> particles{};
    std::array<Decal, k_decals> decals{};
    std::array<Flash, k_flashes> flashes{};
    std::array<DamageMark, k_marks> marks{};
    std::array<KillLine, k_kills> kills{};
    int next_particle = 0, next_decal = 0, next_flash = 0, next_mark = 0, next_kill = 0;
    float hit_born = -1e9f;  // real time of the player's last hit
    bool hit_head = false;
    bool hit_kill = false;
    float shake_born = -1e9f, shake_strength = 0;  // real time
    float flash_born = -1e9f, flash_strength = 0;  // the screen's white-out, real time
    uint32_t rng = 0x9e3779b9u;
    Vec3 eye, forward{0, 0, 1};  // the player's view, for shake and direction
};

struct Feedback {
    static constexpr float k_decal_life = 20;      // seconds before a bullet hole has faded
    static constexpr float k_hit_marker_life = 0.25f;
    static constexpr float k_damage_mark_life = 1.6f;
    static constexpr float k_kill_line_life = 5;
    static constexpr float k_shake_life = 0.7f;

    // A shot left a muzzle: the short-lived light of its flash and a wisp of smoke (the
    // flash itself is drawn by the gun's model).
    static void shot(const Vec3& muzzle, const Vec3& direction);
    // A shot struck a surface at `point` facing `normal`: dust, sparks or a puff, and a hole
    // in anything but flesh.
    static void impact(const Vec3& point, const Vec3& normal, Surface s);
    // What a struck object is made of, from its hit zone tag, the face's slope and its colour.
    static Surface surface_of(const GameObject& struck, const Vec3& normal);
    // The player's shot hurt someone: the hit marker (distinct on the head, and on a kill).
    static void hit_confirmed(bool head, bool kill);
    // The player took damage from `from`.
    static void player_hurt(const Vec3& from, float amount, float max_health);
    // A line in the kill feed.
    static void kill(std::string_view killer, std::string_view victim, bool head);
    // Fire, smoke, a flash, and a shake that falls off with the view's distance.
    static void explosion(const Vec3& at, float radius);
    // The player's eye this frame (the shooter kit's player sets it).
    static void set_view(const Vec3& eye, const Vec3& forward);

    // Readers --------------------------------------------------------------------------
    static const FeedbackState& state();
    // Shake offset of the view at real time `now`: degrees of pitch and yaw.
    static Vec2 shake(float now);
    // 0..1: how strongly the hit marker shows at real time `now`.
    static float hit_marker(float now);
    // The damage direction of a mark relative to the view: degrees clockwise from straight
    // ahead, seen from above.
    static float bearing(const DamageMark& m);
    static float fade(float born, float life, float now);  // 1 at birth, 0 at the end, 0 outside
    static void reset();
};

}  // namespace rb
