/*
 * Holds groups of characters back and sets them loose, and retunes a single character into a
 * long-range shooter. The two group components prepare their members in awake(), test their
 * conditions in update(), and do the release in one method that sets its flag first, so a second
 * call does nothing. Both find members with collect_characters and keep CompRefs between frames,
 * since a character may have left the scene by the next check. The long-range part has no update:
 * it writes its numbers into the NpcAI beside it and leaves the behaviour to that component.
 */
#include "kits/shooter/Encounters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/HierarchyRevision.h"
#include "engine/physics/Physics.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"

namespace rb {

namespace {

// Zones and counts are looked at a few times a second, not every frame.
constexpr float k_check_interval = 0.1f;

// Finding a component by class walks the whole scene: each encounter remembers the player.
GameObject* live_player(const Scene& scene, CompRef<FpsPlayer>& cache) {
    // The scene is walked again whenever the cached reference tests empty, so a player that is
    // replaced gets picked up.
    if (!cache) cache = CompRef<FpsPlayer>(scene.find_component<FpsPlayer>());
    FpsPlayer* p = cache.get();
    // A dead or switched-off player counts as none, so it cannot spring an ambush by lying in the
    // zone.
    return p && p->game_object().active_in_hierarchy() && !p->dead ? &p->game_object() : nullptr;
}

// The climb begins at `o` itself, so an object counts as inside itself.
bool inside(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Without a CharacterDamage there are no hit points to judge by, and only the destruction of the
// object counts.
bool down(const NpcAI& n) {
    auto* cd = n.get_component<CharacterDamage>();
    return (cd && !cd->alive()) || n.game_object().destroying();
}

}  // namespace

// Appends parents before children and does not clear `out`; a caller that reuses a list has to
// empty it first.
void collect_characters(const GameObject& root, std::vector<NpcAI*>& out) {
    if (auto* n = root.get_component<NpcAI>()) out.push_back(n);
    for (GameObject* c : root.children()) collect_characters(*c, out);
}

// ---------------------------------------------------------------------------------------
// Ambush

GameObject& Ambush::subject() const { return group ? *group : const_cast<GameObject&>(game_object()); }

void Ambush::awake() {
    members_.clear();
    static thread_local std::vector<NpcAI*> found;
    found.clear();
    collect_characters(subject(), found);
    for (NpcAI* n : found) {
        members_.emplace_back(n);
        n->waiting = true;
        // The object that carries this component stays on even when it is a member itself:
        // switched off, it would no longer get the update() that releases the group.
        if (hidden && &n->game_object() != &game_object()) n->game_object().set_active(false);
    }
}

bool Ambush::in_zone(const Vec3& point) const {
    const GameObject* z = zone.get();
    const GameObject& centre = z ? *z : game_object();
    // The radius is measured in world units from the centre; the shape tests below work in the
    // zone's local space, where its rotation and scale are already undone.
    if (radius > 0 && distance(point, centre.transform().position()) <= radius) return true;
    if (!z) return false;
    Vec3 local = z->transform().inverse_transform_point(point);
    if (z->collider && z->collider->shape == ColliderShape::sphere)
        return (local - z->collider->center).length() <= z->collider->radius;
    // Without a box collider this stays a unit cube about the origin: a zone scaled to 4 along x
    // reaches 2 m to either side, because a point 2 m out has a local x of 0.5.
    Vec3 c, size{1, 1, 1};
    if (z->collider && z->collider->shape == ColliderShape::box) {
        c = z->collider->center;
        size = z->collider->size;
    }
    Vec3 off = local - c;
    return std::fabs(off.x) <= size.x * 0.5f && std::fabs(off.y) <= size.y * 0.5f && std::fabs(off.z) <= size.z * 0.5f;
}

void Ambush::update() {
    if (released) return;
    check_left_ -= Time::delta_time();
    if (check_left_ > 0) return;
    check_left_ = k_check_interval;
    GameObject* player = live_player(scene(), player_);
    bool go = player && in_zone(player->transform().position());
    // One of them hurt (or shot dead) gives the game away.
    for (const CompRef<NpcAI>& m : members_) {
        NpcAI* n = m.get();
        // Three signs end the wait: the member is gone, something else has cleared its waiting
        // flag, or it is down. An empty group gives none of them and depends on the zone or on a
        // call of Release.
        if (!n || !n->waiting || down(*n)) go = true;
    }
    if (go) Release();
}

void Ambush::Release() {
    if (released) return;
    // Set before any member or listener runs, so a handler of on_release that calls Release again
    // returns at once.
    released = true;
    GameObject* player = live_player(scene(), player_);
    for (const CompRef<NpcAI>& m : members_) {
        NpcAI* n = m.get();
        if (!n) continue;
        if (hidden) n->game_object().set_active(true);
        // With no live player to report, each member is woken with its own position instead.
        n->wake(player ? player->transform().position() : n->transform().position());
    }
    on_release.raise();
}

void Ambush::describe(ClassBuilder<Ambush>& c) {
    c.field("group", &Ambush::group).field("zone", &Ambush::zone).field("radius", &Ambush::radius);
    c.field("hidden", &Ambush::hidden).field("on_release", &Ambush::on_release);
    c.runtime_field("released", &Ambush::released);
    c.op("Release", &Ambush::Release);
}

// ---------------------------------------------------------------------------------------
// Reinforcements

void Reinforcements::awake() {
    if (!group) throw ContentError("Reinforcements needs a group");
    if (inside(game_object(), *group))
        throw ContentError("Reinforcements must sit outside its group (a group switched off stops it)");
    // If the arrival has already happened, the group is left on.
    if (!arrived) group->set_active(false);
    if (watch.empty() && game_object().parent()) watch.push_back(game_object().parent());
    down_.reserve(static_cast<size_t>(std::max(after_kills, 0)));  // counting the dead allocates nothing
}

int32_t Reinforcements::count_down() {
    // The walk of the watched trees is kept until a tree changes: a check looks at the
    // characters it found, not at every bone and hit zone of every soldier again.
    if (!watched_found_ || watched_revision_ != hierarchy_revision()) {
        static thread_local std::vector<NpcAI*> found;
        watched_.clear();
        for (const ObjectRef& w : watch)
            if (GameObject* o = w.get()) {
                found.clear();
                collect_characters(*o, found);
                for (NpcAI* c : found)
                    if (!inside(c->game_object(), *group)) watched_.emplace_back(c);
            }
        watched_revision_ = hierarchy_revision();
        watched_found_ = true;
    }
    for (const CompRef<NpcAI>& r : watched_) {
        NpcAI* c = r.get();
        // Each fallen character is entered once by its object, so the total does not shrink when
        // its remains are removed.
        if (c && down(*c) && std::find(down_.begin(), down_.end(), c->game_object().ref()) == down_.end())
            down_.push_back(c->game_object().ref());
    }
    return static_cast<int32_t>(down_.size());
}

void Reinforcements::update() {
    if (arrived) return;
    float dt = Time::delta_time();
    elapsed_ += dt;
    // Time is tested on every frame and before the count; either condition is enough. With both at
    // 0 only a call of Arrive brings the group.
    if (after_seconds > 0 && elapsed_ >= after_seconds) return Arrive();
    if (after_kills <= 0) return;
    check_left_ -= dt;
    if (check_left_ > 0) return;
    check_left_ = k_check_interval;
    kills_seen = count_down();
    if (kills_seen >= after_kills) Arrive();
}

void Reinforcements::Arrive() {
    if (arrived || !group) return;
    arrived = true;
    GameObject& g = *group;
    g.set_active(true);
    std::vector<NpcAI*> members;
    collect_characters(g, members);
    const Vec3 origin = g.transform().position();
    for (NpcAI* n : members) {
        // Each keeps its place in the group along the way.
        Vec3 offset = n->transform().position() - origin;
        // Height comes from the route points alone. The offset is in world axes and does not turn
        // with the route: a member 2 m along x from the group's origin runs 2 m along x from every
        // point.
        offset.y = 0;
        std::vector<Vec3> points;
        for (const TransformRef& r : route)
            if (GameObject* p = r.object()) points.push_back(p->transform().position() + offset);
        n->march(std::move(points));
    }
    on_arrive.raise();
}

void Reinforcements::describe(ClassBuilder<Reinforcements>& c) {
    c.field("group", &Reinforcements::group).field("route", &Reinforcements::route).field("watch", &Reinforcements::watch);
    c.field("after_kills", &Reinforcements::after_kills).field("after_seconds", &Reinforcements::after_seconds);
    c.field("on_arrive", &Reinforcements::on_arrive);
    c.runtime_field("arrived", &Reinforcements::arrived).runtime_field("kills_seen", &Reinforcements::kills_seen);
    c.op("Arrive", &Reinforcements::Arrive);
}

// ---------------------------------------------------------------------------------------
// Sniper

void Sniper::awake() {
    auto* ai = get_component<NpcAI>();
    if (!ai) throw ContentError("Sniper needs an NpcAI on the same object");
    if (GameObject* p = post.object()) {
        transform().set_position(p->transform().position());
        // Only the heading is taken, so a tilted post does not tilt the character.
        transform().set_rotation(Quat::euler({0, p->transform().euler_angles().y, 0}));
    }
    // Both ranges are only raised: a character that already sees 120 m keeps that against the
    // default 90. The settings after them are overwritten outright.
    ai->sight_range = std::max(ai->sight_range, range);
    ai->attack_range = std::max(ai->attack_range, range);
    ai->preferred_range = ai->attack_range;
    ai->damage = damage;
    // With one shot to a burst, the pause between bursts serves as the time between shots.
    ai->burst = 1;
    ai->burst_pause = shot_interval;
    ai->inaccuracy = inaccuracy;
    ai->view_angle = view_angle;
    ai->guard_radius = 0.05f;  // stays put, turning to shoot
    // A range of 0 keeps the character from leaving its post for a cover point.
    ai->cover_range = 0;
}

void Sniper::describe(ClassBuilder<Sniper>& c) {
    c.field("post", &Sniper::post).field("range", &Sniper::range).field("damage", &Sniper::damage);
    c.field("shot_interval", &Sniper::shot_interval).field("inaccuracy", &Sniper::inaccuracy);
    c.field("view_angle", &Sniper::view_angle);
}

}  // namespace rb
