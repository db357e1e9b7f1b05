// How the bot finds its way: the one place that knows about the world's paths. It walks the
// level's navigation mesh from corner to corner, and steers round what the mesh does not know
// (bodies, vehicles, crates that move) with a look-ahead; without a mesh, or off it, it
// steers straight at the goal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace rb {

class GameObject;
class NavMesh;

class BotNavigation {
public:
    virtual ~BotNavigation() = default;
    // The direction (horizontal, unit length) to walk from `from` towards `to` this frame;
    // `self` is the walker's body, which the look-ahead passes through.
    virtual Vec3 direction(const GameObject& self, const Vec3& from, const Vec3& to) = 0;
    // A new scene or a restart: whatever was learnt about the old world is forgotten.
    virtual void forget() {}
};

// Straight at the goal; when the body would meet a wall within a few metres, along the wall
// on one side (the side that opens soonest) until the way to the goal is clear again.
class StraightNavigation : public BotNavigation {
public:
    Vec3 direction(const GameObject& self, const Vec3& from, const Vec3& to) override;

private:
    float side_ = 1;         // the side it goes round an obstacle, kept until the way is clear
    bool going_round_ = false;
};

// Along the shortest walk on a navigation mesh of the level's static colliders. The bot
// builds its own mesh (from the world as the last frame left it), so that looking for a way
// changes nothing the game's characters see.
class MeshNavigation : public BotNavigation {
public:
    MeshNavigation();
    ~MeshNavigation() override;
    Vec3 direction(const GameObject& self, const Vec3& from, const Vec3& to) override;
    void forget() override;
    // Whether the last direction came from a path on the mesh.
    bool on_path() const { return on_path_; }

private:
    void update_mesh();

    std::unique_ptr<NavMesh> mesh_;
    uint64_t revision_ = 0;
    double checked_at_ = -1e9;
    bool tried_ = false;
    std::vector<Vec3> corners_;
    size_t next_ = 0;
    Vec3 path_goal_;
    double path_at_ = -1e9;
    bool on_path_ = false;
    StraightNavigation local_;
};

}  // namespace rb
