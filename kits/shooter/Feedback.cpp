/*
 * Records what the player should see and feel from shots, hits, kills and blasts, and plays some
 * of the sounds. Nothing is drawn or moved here: a call stores a start time and starting values in
 * one shared FeedbackState, and what is left of an effect is worked out later from its age.
 * Particles, flashes, decals, damage marks and kill lines sit in fixed rings whose next slot
 * overwrites the oldest entry, so nothing has to be removed. set_view must have stored the current
 * eye and heading before explosion() or bearing() can give a meaningful result.
 */
#include "kits/shooter/Feedback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "kits/sound/Sound.h"

namespace rb {

namespace {

FeedbackState& st() {
    static FeedbackState s;
    return s;
}

// Effects in the world (particles, flashes, decals) are stamped with game time and slow down with
// it; hit marker, damage marks, kill lines, shake and white-out use unscaled time. A reader has to
// pass fade() a `now` from the clock that stamped the effect.
float game_now() { return static_cast<float>(Time::time()); }
float real_now() { return static_cast<float>(Time::unscaled_time()); }

// The effects' own generator: the run's random sequence (and so every replay) stays the
// same whether or not anything is drawn.
float rnd() {
    // A xorshift step: a state of 0 would stay 0 for good, so the seed must not be zero. Dropping
    // 8 bits leaves 24, which a float holds exactly, and dividing by 2^24 gives 0 up to but not
    // including 1.
    uint32_t& x = st().rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x >> 8) / 16777216.0f;
}
float rnd(float lo, float hi) { return lo + (hi - lo) * rnd(); }

Vec3 rnd_unit() {
    for (;;) {
        Vec3 v{rnd(-1, 1), rnd(-1, 1), rnd(-1, 1)};
        float l = v.length_sq();
        // Points outside the unit ball are thrown away, because normalizing them would crowd
        // directions towards the cube's corners; about half the tries pass. Very short vectors go
        // too, before the division.
        if (l > 1e-4f && l <= 1) return v / std::sqrt(l);
    }
}

// A direction around `n`, `spread` 0 (along n) to 1 (the whole hemisphere).
Vec3 around(const Vec3& n, float spread) {
    Vec3 d = n + rnd_unit() * spread;
    // Mirrors a direction that points into the surface back out: a part of -0.2 along n becomes
    // 0.2. With a unit n, only a spread above 1 or rounding leads here.
    if (dot(d, n) < 0) d = d - n * (2 * dot(d, n));
    // At spread 1 the random part can cancel n almost completely, which leaves nothing to
    // normalize.
    return d.length_sq() > 1e-8f ? d.normalized() : n;
}

Particle& spawn() {
    FeedbackState& s = st();
    Particle& p = s.particles[static_cast<size_t>(s.next_particle)];
    s.next_particle = (s.next_particle + 1) % FeedbackState::k_particles;
    // The slot still holds an older particle, so it goes back to the defaults; callers set only
    // what differs, such as gravity or glow.
    p = Particle{};
    p.born = game_now();
    return p;
}

void add_flash(const Vec3& at, const Color& c, float range, float life) {
    FeedbackState& s = st();
    s.flashes[static_cast<size_t>(s.next_flash)] = {at, c, range, game_now(), life};
    s.next_flash = (s.next_flash + 1) % FeedbackState::k_flashes;
}

void shake_by(float strength) {
    FeedbackState& s = st();
    float now = real_now();
    // A new shake adds to what is left of the last one.
    float left = s.shake_strength * Feedback::fade(s.shake_born, Feedback::k_shake_life, now);
    // A 0.6 shake that is half faded leaves 0.3, and a new 0.5 makes 0.8; the cap at 1 stops a run
    // of blasts from building up without end.
    s.shake_strength = std::min(1.0f, left + strength);
    s.shake_born = now;
}

}  // namespace

const FeedbackState& Feedback::state() { return st(); }

// The stored view and the generator's state go back to their initial values as well, not just the
// effects.
void Feedback::reset() { st() = FeedbackState{}; }

float Feedback::fade(float born, float life, float now) {
    float age = now - born;
    // A stamp later than `now` reads as finished, and a life of 0 never reaches the division.
    // Otherwise the fall is linear: 0.1 s into a life of 0.4 s gives 0.75.
    if (age < 0 || age >= life || life <= 0) return 0;
    return 1 - age / life;
}

void Feedback::set_view(const Vec3& eye, const Vec3& forward) {
    st().eye = eye;
    // A forward without length is ignored and the last usable heading stays.
    if (forward.length_sq() > 1e-8f) st().forward = forward.normalized();
}

void Feedback::shot(const Vec3& muzzle, const Vec3& direction) {
    // The flash itself is the gun model's (the view model in hand, the soldier's rig): here
    // only the light it throws on what is around and a wisp of smoke, so one flash shows.
    Vec3 d = direction.length_sq() > 1e-8f ? direction.normalized() : Vec3{0, 0, 1};
    Particle& smoke = spawn();
    smoke.origin = muzzle + d * 0.1f;
    smoke.velocity = d * 0.6f + Vec3{0, 0.3f, 0};
    smoke.life = 0.6f;
    smoke.size0 = 0.06f;
    smoke.size1 = 0.35f;
    smoke.color = {0.75f, 0.75f, 0.72f, 0.25f};
    add_flash(muzzle, {3.0f, 2.1f, 1.0f, 1}, 6, 0.06f);
}

void Feedback::impact(const Vec3& point, const Vec3& normal, Surface s) {
    Vec3 n = normal.length_sq() > 1e-8f ? normal.normalized() : Vec3{0, 1, 0};
    // Particles start 2 cm off the surface, not inside it.
    Vec3 at = point + n * 0.02f;
    switch (s) {
        case Surface::metal:
            for (int i = 0; i < 10; ++i) {
                Particle& p = spawn();
                p.origin = at;
                p.velocity = around(n, 0.9f) * rnd(3, 7);
                p.life = rnd(0.15f, 0.4f);
                p.size0 = 0.035f;
                p.size1 = 0.01f;
                p.gravity = 9.8f;
                p.color = {1.0f, rnd(0.6f, 0.85f), 0.3f, 1};
                p.glow = true;
            }
            add_flash(at, {1.2f, 0.8f, 0.4f, 1}, 2.5f, 0.05f);
            break;
        case Surface::flesh:
            for (int i = 0; i < 6; ++i) {
                Particle& p = spawn();
                p.origin = at;
                p.velocity = around(n, 0.7f) * rnd(0.6f, 1.8f);
                p.life = rnd(0.25f, 0.45f);
                p.size0 = 0.08f;
                p.size1 = 0.28f;
                p.gravity = 2.5f;
                p.color = {0.55f, 0.05f, 0.04f, 0.8f};
            }
            break;
        case Surface::ground:
        case Surface::wall: {
            // Ground and wall differ only in the colour of the dust and, through `s`, in the
            // decal.
            bool ground = s == Surface::ground;
            Color dust = ground ? Color{0.5f, 0.44f, 0.34f, 0.7f} : Color{0.62f, 0.6f, 0.56f, 0.7f};
            for (int i = 0; i < 8; ++i) {
                Particle& p = spawn();
                p.origin = at;
                p.velocity = around(n, 0.5f) * rnd(1.0f, 3.0f);
                p.life = rnd(0.5f, 1.1f);
                p.size0 = 0.06f;
                p.size1 = rnd(0.3f, 0.55f);
                p.gravity = 1.5f;
                p.color = dust;
            }
            for (int i = 0; i < 4; ++i) {  // chips
                Particle& p = spawn();
                p.origin = at;
                p.velocity = around(n, 0.8f) * rnd(2, 5);
                p.life = rnd(0.3f, 0.6f);
                p.size0 = p.size1 = 0.03f;
                p.gravity = 9.8f;
                p.color = {dust.r * 0.6f, dust.g * 0.6f, dust.b * 0.6f, 1};
            }
            break;
        }
    }
    // Indexed by the number behind Surface, so the entries must follow the order of that enum; a
    // new surface needs its entry here.
    static constexpr const char* k_sounds[] = {"impact_dirt", "impact_dirt", "impact_metal", "hit_flesh"};
    Sound::play_at(k_sounds[static_cast<int>(s)], point, s == Surface::flesh ? 1.0f : 0.7f);
    // A decal is a fixed place in the world with no link to the object struck, so on a body it
    // would stay behind when the body moves.
    if (s == Surface::flesh) return;
    FeedbackState& fs = st();
    // The 5 mm lift keeps the mark out of the surface's own plane, where the two would flicker
    // against each other in depth.
    fs.decals[static_cast<size_t>(fs.next_decal)] = {point + n * 0.005f, n, game_now(), rnd(0.08f, 0.13f), s};
    fs.next_decal = (fs.next_decal + 1) % FeedbackState::k_decals;
}

// The tag decides first, then the mesh colour, and the slope only when neither has.
Surface Feedback::surface_of(const GameObject& struck, const Vec3& normal) {
    if (struck.compare_tag("Flesh")) return Surface::flesh;
    if (struck.mesh) {
        const MeshData* m = &*struck.mesh;
        const Color& c = m->color;
        float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        // Neutral greys and near-blacks are metal (vehicles, tanks, barrels, guns).
        if (hi < 0.05f || (hi - lo) / hi < 0.07f) return Surface::metal;
    }
    // 0.7 is roughly the cosine of 45 degrees, so anything flatter than that is ground. The normal
    // must have unit length.
    return normal.y > 0.7f ? Surface::ground : Surface::wall;
}

void Feedback::hit_confirmed(bool head, bool kill) {
    FeedbackState& s = st();
    s.hit_born = real_now();
    s.hit_head = head;
    s.hit_kill = kill;
    Sound::play(head ? "hitmarker_head" : "hitmarker");
}

float Feedback::hit_marker(float now) { return fade(st().hit_born, k_hit_marker_life, now); }

void Feedback::player_hurt(const Vec3& from, float amount, float max_health) {
    FeedbackState& s = st();
    // A hit for 10 of 100 health gives 0.4, one for 5 is lifted from 0.2 to 0.35, and a quarter of
    // the health or more gives 1. The inner max keeps a max_health of 0 out of the division.
    float strength = clampf(amount / std::max(1.0f, max_health) * 4.0f, 0.35f, 1.0f);
    // The same attacker again refreshes its mark rather than taking another.
    float now = real_now();
    for (DamageMark& m : s.marks)
        if (fade(m.born, k_damage_mark_life, now) > 0 && distance(m.from, from) < 1.5f) {
            // No attacker is stored, so a live mark within 1.5 m of the new source is taken for
            // the same one. The larger strength wins, so a graze does not dim a heavy hit.
            m = {from, now, std::max(strength, m.strength * fade(m.born, k_damage_mark_life, now))};
            return;
        }
    s.marks[static_cast<size_t>(s.next_mark)] = {from, now, strength};
    s.next_mark = (s.next_mark + 1) % FeedbackState::k_marks;
    shake_by(0.15f * strength);
}

float Feedback::bearing(const DamageMark& m) {
    const FeedbackState& s = st();
    Vec3 to{m.from.x - s.eye.x, 0, m.from.z - s.eye.z};
    Vec3 f{s.forward.x, 0, s.forward.z};
    // A source straight above or below, or a view straight up or down, has no heading on the
    // ground plane; 0 is returned.
    if (to.length_sq() < 1e-8f || f.length_sq() < 1e-8f) return 0;
    // Angles run from +z towards +x: facing +z with the source at +x gives 90. The difference can
    // pass half a turn, and the loops bring it back: 170 - (-170) = 340 becomes -20.
    float a = std::atan2(to.x, to.z) - std::atan2(f.x, f.z);
    float deg = a / k_deg2rad;
    while (deg > 180) deg -= 360;
    while (deg <= -180) deg += 360;
    return deg;
}

void Feedback::kill(std::string_view killer, std::string_view victim, bool head) {
    FeedbackState& s = st();
    KillLine& k = s.kills[static_cast<size_t>(s.next_kill)];
    s.next_kill = (s.next_kill + 1) % FeedbackState::k_kills;
    k = KillLine{};
    k.born = real_now();
    k.head = head;
    // "killer ▸ victim", cut to the line's room.
    size_t at = 0;
    auto put = [&](std::string_view t) {
        // One byte is held back for the closing zero. Once the line is full, n is 0 and later
        // pieces add nothing. sizeof gives the room only while text is an array inside KillLine.
        size_t n = std::min(t.size(), sizeof k.text - 1 - at);
        std::memcpy(k.text + at, t.data(), n);
        at += n;
    };
    put(killer);
    put(head ? "  [head]  " : "  >  ");
    put(victim);
    k.text[at] = 0;
}

void Feedback::explosion(const Vec3& at, float radius) {
    // The floor of 1 also keeps the divisions by r below away from zero. One blast takes 56
    // particle slots, whatever its radius.
    float r = std::max(radius, 1.0f);
    for (int i = 0; i < 24; ++i) {  // the fireball
        Particle& p = spawn();
        p.origin = at + rnd_unit() * (0.2f * r);
        p.velocity = rnd_unit() * rnd(1.5f, 4.0f) * (r / 7) + Vec3{0, 1.5f, 0};
        p.life = rnd(0.25f, 0.55f);
        // Sizes are set for a radius of 7 and scale from there: at 7 the fireball grows from 1.2
        // to 3.2, at 3.5 from 0.6 to 1.6.
        p.size0 = 0.6f * r / 7 * 2;
        p.size1 = 1.6f * r / 7 * 2;
        // Negative gravity makes the fire, and more gently the smoke, rise where the debris falls.
        p.gravity = -1.0f;
        p.color = {1.0f, rnd(0.45f, 0.7f), 0.15f, 0.9f};
        p.glow = true;
    }
    for (int i = 0; i < 18; ++i) {  // the smoke that rises after it
        Particle& p = spawn();
        p.origin = at + rnd_unit() * (0.25f * r);
        p.velocity = rnd_unit() * rnd(0.4f, 1.2f) + Vec3{0, rnd(0.8f, 1.8f), 0};
        p.life = rnd(2.5f, 4.5f);
        p.size0 = 0.8f * r / 7 * 2;
        p.size1 = 3.0f * r / 7 * 2;
        p.gravity = -0.15f;
        float g = rnd(0.18f, 0.32f);
        p.color = {g, g, g * 0.95f, 0.55f};
    }
    for (int i = 0; i < 14; ++i) {  // debris
        Particle& p = spawn();
        p.origin = at;
        p.velocity = around({0, 1, 0}, 1.0f) * rnd(5, 11);
        p.life = rnd(0.6f, 1.2f);
        p.size0 = p.size1 = 0.06f;
        p.gravity = 9.8f;
        p.color = {0.2f, 0.17f, 0.14f, 1};
    }
    add_flash(at + Vec3{0, 0.5f, 0}, {14, 8, 3.5f, 1}, r * 3.5f, 0.35f);
    FeedbackState& fs = st();
    fs.decals[static_cast<size_t>(fs.next_decal)] = {at + Vec3{0, 0.02f, 0}, {0, 1, 0}, game_now(), r * 0.35f,
                                                     Surface::ground};
    fs.next_decal = (fs.next_decal + 1) % FeedbackState::k_decals;
    // Shake and white-out fall off with the distance from the view: full within the blast,
    // nothing past eight times its radius.
    float d = distance(fs.eye, at);
    float near = clampf(1 - (d - r) / (7 * r), 0, 1);
    // With r = 7 and the eye 28 m away, near is 1 - 21/49 = 0.57 and the shake 0.35. The square
    // makes it drop quickly with distance, and the small linear part keeps a far blast noticeable.
    if (near > 0) shake_by(0.9f * near * near + 0.1f * near);
    float now = real_now();
    float flash = clampf(1 - d / (4 * r), 0, 1) * 0.8f;
    // A weaker blast does not replace what is left of a brighter flash. The 0.4 s is the life
    // assumed for the white-out.
    if (flash > fs.flash_strength * fade(fs.flash_born, 0.4f, now)) {
        fs.flash_strength = flash;
        fs.flash_born = now;
    }
}

Vec2 Feedback::shake(float now) {
    const FeedbackState& s = st();
    float f = fade(s.shake_born, k_shake_life, now);
    if (f <= 0) return {};
    // Squaring the fade lets the shake die away softly: halfway through its life a quarter of the
    // swing is left.
    float a = s.shake_strength * f * f * 2.5f;  // degrees at full strength
    float t = (now - s.shake_born) * 31.0f;
    // Worked out from `now` alone, so repeated calls in one frame agree. The weights 0.7 and 0.3
    // add up to 1, which keeps each axis within `a`, and the uneven frequencies keep the two axes
    // from moving in step.
    return {a * (std::sin(t) * 0.7f + std::sin(t * 2.3f + 1.1f) * 0.3f),
            a * (std::sin(t * 1.3f + 2.0f) * 0.7f + std::sin(t * 2.9f) * 0.3f)};
}

}  // namespace rb
