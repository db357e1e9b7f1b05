/*
 * Keeps one list of the enabled cover points, lets a single holder claim each, and tests by a ray
 * whether a point hides from a position. Disabling a point takes it off the list and frees its
 * claim.
 */
#include "engine/nav/Cover.h"

#include <algorithm>

#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"

namespace rb {

namespace {

std::vector<CoverPoint*>& cover_registry() {
    static std::vector<CoverPoint*> r;
    return r;
}

}  // namespace

const std::vector<CoverPoint*>& CoverPoint::all() { return cover_registry(); }

void CoverPoint::on_enable() { cover_registry().push_back(this); }

void CoverPoint::on_disable() {
    auto& r = cover_registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    holder_ = nullptr;
}

bool CoverPoint::claim(const void* who) {
    // A holder may claim its own point again; only another one is refused.
    if (holder_ && holder_ != who) return false;
    holder_ = who;
    return true;
}

void CoverPoint::release(const void* who) {
    if (holder_ == who) holder_ = nullptr;
}

bool CoverPoint::hides_from(const Vec3& from) const {
    Vec3 low = transform().position() + Vec3{0, std::max(0.2f, height * 0.5f), 0};
    Vec3 d = from - low;
    float dist = d.length();
    if (dist < 1e-3f) return false;
    RaycastHit hit;
    // Ends 0.5 short of the viewer, so that geometry right beside them does not count: at distance
    // 10 the ray covers 9.5.
    return Physics::raycast(low, d / dist, dist - 0.5f, hit, Navigation::settings().layer_mask);
}

void CoverPoint::describe(ClassBuilder<CoverPoint>& c) { c.field("height", &CoverPoint::height); }

void register_nav_components() { ClassRegistry::add<CoverPoint>("CoverPoint"); }

}  // namespace rb
