// Encounter pieces a level places in a line or two, on top of the characters' brain (NpcAI):
// cover points, ambushes, reinforcements and snipers. docs/levels/encounters.md shows how
// level files use them.
//
// CoverPoint (engine/nav/Cover.h): a place to fight from behind something (the side of a
//   sandbag wall or a crate away from the enemy). A character in a fight with `cover_range`
//   above 0 takes the nearest free point within that range that hides it from its opponent and
//   fights from there instead of closing in. One character per point.
//
// Ambush: a group lying in wait until the player enters a zone. On the group's object (the
//   characters are its descendants) or anywhere with `group` set. The members neither look
//   nor move until released; then they all know where the player is. Released when the player
//   enters the zone, when one of them is hurt, or by the `Release` operation.
//   Fields: group [this object]; zone: an object whose box (its box collider, or a unit box
//   scaled by its transform when it has none) or sphere collider is the zone; radius [0] m:
//   instead of (or besides) a zone, the player within this distance of `zone` (or of this
//   object when there is no zone); hidden [false]: the members are switched off until released
//   (they appear as the player enters); on_release: raised once. Run-time: released.
//
// Reinforcements: a group that arrives by a route after a step or a count. The group is
//   switched off at first (it should be; this switches it off if not). It arrives when
//   `after_kills` characters under `watch` are down (0: not by count), `after_seconds` of
//   game time after this component starts (0: not by time), or on the `Arrive` operation
//   (wired from an objective step or a mission rule). On arrival the group comes on and each
//   member runs the `route` (points in order, each member keeping its place in the group),
//   then goes for where the player is; they fight whatever they meet on the way.
//   Fields: group (required), route, watch [the parent of this object], after_kills,
//   after_seconds, on_arrive. Run-time: arrived, kills_seen.
//
// Sniper: on a character: long sight, a slow aimed shot, stays where it is put. With `post`
//   set the character is placed there when it first comes on (a watch tower's "Post") and
//   faces the way the post faces. Fields: post, range [90] m (sight and attack), damage [30],
//   shot_interval [3] s, inaccuracy [0.5] degrees, view_angle [150] degrees.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/nav/Cover.h"

namespace rb {

class NpcAI;
class FpsPlayer;

class Ambush : public Component {
public:
    ObjectRef group;
    ObjectRef zone;
    float radius = 0;
    bool hidden = false;
    Event on_release;
    bool released = false;

    void awake() override;
    void update() override;
    void Release();
    static void describe(ClassBuilder<Ambush>& c);

    // Whether `point` lies in the zone.
    bool in_zone(const Vec3& point) const;

private:
    GameObject& subject() const;
    // By reference: the remains of a member shot dead leave the level after a while.
    std::vector<CompRef<NpcAI>> members_;
    CompRef<FpsPlayer> player_;
    float check_left_ = 0;
};

class Reinforcements : public Component {
public:
    ObjectRef group;
    std::vector<TransformRef> route;
    std::vector<ObjectRef> watch;
    int32_t after_kills = 0;
    float after_seconds = 0;
    Event on_arrive;
    bool arrived = false;
    int32_t kills_seen = 0;

    void awake() override;
    void update() override;
    void Arrive();
    static void describe(ClassBuilder<Reinforcements>& c);

private:
    int32_t count_down();
    // The watched characters seen down so far: their remains may have left the level since.
    std::vector<ObjectRef> down_;
    // The characters under `watch` and outside the group, as the trees stood at
    // watched_revision_ (found again once a scene's tree has changed).
    std::vector<CompRef<NpcAI>> watched_;
    uint64_t watched_revision_ = 0;
    bool watched_found_ = false;
    float elapsed_ = 0;
    float check_left_ = 0;
};

class Sniper : public Component {
public:
    TransformRef post;
    float range = 90;
    float damage = 30;
    float shot_interval = 3;
    float inaccuracy = 0.5f;
    float view_angle = 150;

    void awake() override;
    static void describe(ClassBuilder<Sniper>& c);
};

// Every character with a brain under `root` (at any depth, switched on or not).
void collect_characters(const GameObject& root, std::vector<NpcAI*>& out);

}  // namespace rb
