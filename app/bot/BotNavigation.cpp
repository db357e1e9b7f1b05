#include "app/bot/BotNavigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "kits/shooter/Shooter.h"

namespace rb {

namespace {

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

constexpr double k_mesh_check = 2.0;   // seconds between looks for changed level geometry
constexpr double k_repath = 1.0;       // seconds a path is followed before it is sought again
constexpr float k_goal_moved = 2.0f;   // metres the goal may move before a new path
constexpr float k_corner_reached = 0.7f;
constexpr float k_off_path = 3.0f;     // metres off the path's next leg: a new path

// Distance from p to the segment a-b, across the ground.
float off_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = flat(b - a), ap = flat(p - a);
    float l = ab.length_sq();
    float t = l > 1e-6f ? std::clamp(dot(ap, ab) / l, 0.0f, 1.0f) : 0.0f;
    return (ap - ab * t).length();
}

}  // namespace

Vec3 StraightNavigation::direction(const GameObject& self, const Vec3& from, const Vec3& to) {
    Vec3 want = flat(to - from);
    float dist = want.length();
    if (dist < 1e-3f) return {0, 0, 1};
    want = want / dist;
    const float look = std::min(2.5f, dist);
    // Ground that can be walked up (a hillside, a ramp) is no obstacle; a wall, a rock or
    // a sandbag's face is.
    const float walkable = std::cos(Navigation::settings().max_slope * 0.0174533f);
    auto free = [&](const Vec3& d) {
        RaycastHit hit;
        const Vec3 start = from + Vec3{0, 0.5f, 0};
        return !Physics::sweep_capsule(start, start + d * look, 0.4f, 0.8f, hit, k_mask_level, &self) ||
               hit.normal.y >= walkable;
    };
    auto turned = [&](float degrees) {
        float r = degrees * 0.0174533f;
        return Vec3{want.x * std::cos(r) + want.z * std::sin(r), 0, -want.x * std::sin(r) + want.z * std::cos(r)};
    };
    if (free(want)) {
        going_round_ = false;
        return want;
    }
    if (!going_round_) {
        going_round_ = true;
        for (float a = 20; a <= 160; a += 20) {
            if (free(turned(a))) {
                side_ = 1;
                break;
            }
            if (free(turned(-a))) {
                side_ = -1;
                break;
            }
        }
    }
    for (float a = 20; a <= 180; a += 20)
        if (free(turned(a * side_))) return turned(a * side_);
    side_ = -side_;  // a dead end this way: the other
    return turned(90 * side_);
}


MeshNavigation::MeshNavigation() = default;
MeshNavigation::~MeshNavigation() = default;

void MeshNavigation::forget() {
    mesh_.reset();
    tried_ = false;
    revision_ = 0;
    checked_at_ = -1e9;
    corners_.clear();
    path_at_ = -1e9;
}

void MeshNavigation::update_mesh() {
    const double now = Time::unscaled_time();
    if (tried_ && now - checked_at_ < k_mesh_check) return;
    checked_at_ = now;
    // The bot looks between frames: the world as the last frame left it, unchanged.
    Physics::Onlooker onlooker;
    uint64_t rev = Physics::static_revision(Navigation::settings().layer_mask);
    if (tried_ && rev == revision_) return;
    tried_ = true;
    revision_ = rev;
    std::vector<Vec3> triangles;
    Physics::static_triangles(triangles, Navigation::settings().layer_mask);
    mesh_ = NavMesh::build(triangles, Navigation::settings());
    corners_.clear();
    path_at_ = -1e9;
}

Vec3 MeshNavigation::direction(const GameObject& self, const Vec3& from, const Vec3& to) {
    update_mesh();
    on_path_ = false;
    if (!mesh_) return local_.direction(self, from, to);
    const double now = Time::unscaled_time();
    bool stale = corners_.empty() || now - path_at_ > k_repath || flat(to - path_goal_).length() > k_goal_moved;
    if (!stale && next_ < corners_.size())
        stale = off_segment(from, next_ ? corners_[next_ - 1] : corners_[0], corners_[next_]) > k_off_path;
    if (stale) {
        path_at_ = now;
        path_goal_ = to;
        next_ = 1;
        Vec3 start = from, goal = to;
        mesh_->nearest_point(from, start, 4);
        // A goal off the mesh (up on a box, inside a building's wall): the nearest place to it.
        mesh_->nearest_point(to, goal, 6);
        if (!mesh_->find_path(start, goal, corners_)) corners_.clear();
    }
    while (next_ < corners_.size() && flat(corners_[next_] - from).length() < k_corner_reached) ++next_;
    if (next_ >= corners_.size()) return local_.direction(self, from, to);
    on_path_ = true;
    // Round what the mesh does not know about: the look-ahead towards the next corner.
    return local_.direction(self, from, corners_[next_]);
}

}  // namespace rb
