// Internal to engine/physics: the world's broadphase, two trees under one pair cache.
//
// A crowd of characters carries thousands of hit zones that code moves every frame. In one
// tree with the level they cost twice: every move searches the tree for new pairs (and the
// pair filter then drops them all, since nothing but a dynamic body keeps a pair), and every
// movement sweep and ground ray walks past them to reach the level. So colliders on the
// crowd layers that physics does not move (kinematic bodies and plain colliders) live in a
// tree of their own:
//   - moving one searches for no pairs, and changes the tree only once it has left the
//     padded box the tree holds for it;
//   - once a step, each dynamic body of the main tree is tested against the crowd tree, so
//     a grenade or a falling body still meets them as before (the same pair filter decides);
//   - a ray, sweep or box test walks the crowd tree only when asked to (Scope), which the
//     world does when the query's layer mask takes in a crowd layer.
// What any query or contact finds is the same as with one tree.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rb::physics {

class CrowdBroadphase : public btBroadphaseInterface {
public:
    // `in_crowd`: whether a collision object being added belongs in the crowd tree.
    explicit CrowdBroadphase(std::function<bool(const btCollisionObject&)> in_crowd);
    ~CrowdBroadphase() override;
    CrowdBroadphase(const CrowdBroadphase&) = delete;
    CrowdBroadphase& operator=(const CrowdBroadphase&) = delete;

    // While one lives, rays, sweeps and box tests walk the crowd tree only if `crowd`.
    // `nearest`, for a ray that wants only its nearest hit: the fraction of the ray where the
    // nearest hit found so far lies (the result callback's, updated as hits come). The crowd
    // tree is then walked nearest node first, and no further than that.
    class Scope {
    public:
        Scope(CrowdBroadphase& bp, bool crowd, const btScalar* nearest = nullptr)
            : bp_(bp), was_(bp.walk_crowd_), was_nearest_(bp.nearest_) {
            bp.walk_crowd_ = crowd;
            bp.nearest_ = nearest;
        }
        ~Scope() {
            bp_.walk_crowd_ = was_;
            bp_.nearest_ = was_nearest_;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CrowdBroadphase& bp_;
        bool was_;
        const btScalar* was_nearest_;
    };

    bool in_crowd(const btBroadphaseProxy* p) const { return p->m_uniqueId >= k_crowd_ids; }
    size_t crowd_size() const { return static_cast<size_t>(crowd_.m_sets[0].m_leaves); }
    // Dynamic bodies met each step against the crowd tree.
    size_t dynamic_count() const { return dynamic_.size(); }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    // Only the main tree: the crowd holds no body that could be woken.
    void aabbTestMain(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback);
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return cache_.get(); }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return cache_.get(); }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    void printStats() override {}

private:
    // The crowd's proxies are numbered from here, so that the shared pair cache, which keys
    // pairs by these numbers, never mixes one up with a proxy of the main tree.
    static constexpr int k_crowd_ids = 1 << 30;
    // How far a crowd leaf's box in the tree reaches beyond the collider's own, in metres.
    static constexpr btScalar k_crowd_padding = 0.2f;

    std::function<bool(const btCollisionObject&)> in_crowd_;
    std::unique_ptr<btHashedOverlappingPairCache> cache_;  // both trees' pairs (outlives them)
    btDbvtBroadphase main_;
    btDbvtBroadphase crowd_;
    int next_crowd_id_ = k_crowd_ids;
    std::vector<btBroadphaseProxy*> dynamic_;  // main-tree proxies of dynamic bodies, as added
    bool walk_crowd_ = true;
    const btScalar* nearest_ = nullptr;
    struct Visit {
        const btDbvtNode* node;
        btScalar enter;  // along the ray's unit direction
    };
    std::vector<Visit> stack_;  // the crowd ray walk's, kept between rays

    void ray_crowd(const btVector3& from, btBroadphaseRayCallback& cb, const btVector3& aabbMin,
                   const btVector3& aabbMax);
};

}  // namespace rb::physics
