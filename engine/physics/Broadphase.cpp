#include "engine/physics/Broadphase.h"

#include <algorithm>

namespace rb::physics {

namespace {

// Adds a pair between one proxy of the main tree and each crowd leaf its box meets; the
// cache's pair filter decides which are kept.
struct CrossPairs : btDbvt::ICollide {
    btOverlappingPairCache* cache;
    btBroadphaseProxy* proxy;
    CrossPairs(btOverlappingPairCache* c, btBroadphaseProxy* p) : cache(c), proxy(p) {}
    void Process(const btDbvtNode* leaf) override {
        cache->addOverlappingPair(proxy, static_cast<btBroadphaseProxy*>(leaf->data));
    }
};

btDbvtProxy* dbvt(btBroadphaseProxy* p) { return static_cast<btDbvtProxy*>(p); }

}  // namespace

CrowdBroadphase::CrowdBroadphase(std::function<bool(const btCollisionObject&)> in_crowd)
    : in_crowd_(std::move(in_crowd)),
      cache_(std::make_unique<btHashedOverlappingPairCache>()),
      main_(cache_.get()),
      crowd_(cache_.get()) {
    // The crowd tree looks for no pairs of its own: see calculateOverlappingPairs.
    crowd_.m_deferedcollide = true;
    // A ray's walk holds at most about the tree's depth; the dynamic list a level's falling
    // remains and thrown grenades at once.
    stack_.reserve(256);
    dynamic_.reserve(256);
}

CrowdBroadphase::~CrowdBroadphase() = default;

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    const auto* co = static_cast<const btCollisionObject*>(userPtr);
    if (co && in_crowd_(*co)) {
        btBroadphaseProxy* p = crowd_.createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
        // Made without a pair search, so no pair holds the number it was given yet.
        p->m_uniqueId = next_crowd_id_++;
        return p;
    }
    btBroadphaseProxy* p = main_.createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    if (co && !co->isStaticOrKinematicObject()) dynamic_.push_back(p);
    return p;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (in_crowd(proxy)) {
        crowd_.destroyProxy(proxy, dispatcher);
        return;
    }
    if (auto it = std::find(dynamic_.begin(), dynamic_.end(), proxy); it != dynamic_.end()) dynamic_.erase(it);
    main_.destroyProxy(proxy, dispatcher);
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    if (!in_crowd(proxy)) {
        main_.setAabb(proxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    // The exact box is what queries test; the tree holds it padded, and a walker's leaf is
    // moved in the tree only once it steps out of its padding (every few steps, not each).
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    crowd_.m_sets[0].update(dbvt(proxy)->leaf, box, k_crowd_padding);
}

void CrowdBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    (in_crowd(proxy) ? crowd_ : main_).getAabb(proxy, aabbMin, aabbMax);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    main_.rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    if (walk_crowd_ && crowd_.m_sets[0].m_root) ray_crowd(rayFrom, rayCallback, aabbMin, aabbMax);
}

// As the tree's own ray walk (node boxes widened by the cast shape's extents, each leaf the
// ray crosses handed to the callback), but nearer child first, and with a nearest-hit bound
// no node wholly beyond the nearest hit so far is opened: through a packed crowd a sight
// line then opens a few nodes instead of every one along its length.
void CrowdBroadphase::ray_crowd(const btVector3& from, btBroadphaseRayCallback& cb, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
    // m_lambda_max is the ray's length along its unit direction, as is every `enter`.
    const btScalar length = cb.m_lambda_max;
    auto reach = [&] {
        // A little past the bound: what rounding puts on it is still looked at.
        return nearest_ ? std::min(length, *nearest_ * length + btScalar(0.01)) : length;
    };
    auto crosses = [&](const btDbvtNode* n, btScalar& enter) {
        const btVector3 bounds[2] = {n->volume.Mins() - aabbMax, n->volume.Maxs() - aabbMin};
        return btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, enter, 0, reach());
    };
    stack_.clear();
    btScalar enter = 0;
    if (!crosses(crowd_.m_sets[0].m_root, enter)) return;
    stack_.push_back({crowd_.m_sets[0].m_root, enter});
    while (!stack_.empty()) {
        const Visit v = stack_.back();
        stack_.pop_back();
        if (v.enter > reach()) continue;  // a hit found since it was pushed lies nearer
        if (v.node->isleaf()) {
            cb.process(static_cast<btBroadphaseProxy*>(v.node->data));
            continue;
        }
        btScalar e0 = 0, e1 = 0;
        const bool c0 = crosses(v.node->childs[0], e0), c1 = crosses(v.node->childs[1], e1);
        // The nearer is pushed last, to be opened first.
        if (c0 && c1) {
            if (e0 <= e1) {
                stack_.push_back({v.node->childs[1], e1});
                stack_.push_back({v.node->childs[0], e0});
            } else {
                stack_.push_back({v.node->childs[0], e0});
                stack_.push_back({v.node->childs[1], e1});
            }
        } else if (c0) {
            stack_.push_back({v.node->childs[0], e0});
        } else if (c1) {
            stack_.push_back({v.node->childs[1], e1});
        }
    }
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    main_.aabbTest(aabbMin, aabbMax, callback);
    if (walk_crowd_ && crowd_.m_sets[0].m_root) crowd_.aabbTest(aabbMin, aabbMax, callback);
}

void CrowdBroadphase::aabbTestMain(const btVector3& aabbMin, const btVector3& aabbMax,
                                   btBroadphaseAabbCallback& callback) {
    main_.aabbTest(aabbMin, aabbMax, callback);
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    main_.calculateOverlappingPairs(dispatcher);
    btDbvt& tree = crowd_.m_sets[0];
    if (!tree.m_root) return;
    // The main tree keeps its own shape as things move; the crowd tree is never searched by
    // it, so it is tidied here at the same rate.
    tree.optimizeIncremental(1);
    for (btBroadphaseProxy* p : dynamic_) {
        CrossPairs found(cache_.get(), p);
        tree.collideTV(tree.m_root, dbvt(p)->leaf->volume, found);
    }
    // A pair between the trees lasts while the two boxes meet.
    btBroadphasePairArray& pairs = cache_->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        if (!in_crowd(pair.m_pProxy0) && !in_crowd(pair.m_pProxy1)) continue;
        btDbvtProxy* a = dbvt(pair.m_pProxy0);
        btDbvtProxy* b = dbvt(pair.m_pProxy1);
        if (Intersect(a->leaf->volume, b->leaf->volume)) continue;
        cache_->removeOverlappingPair(a, b, dispatcher);  // the last pair takes its place
        --i;
    }
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    main_.getBroadphaseAabb(aabbMin, aabbMax);
    if (!crowd_.m_sets[0].m_root) return;
    btVector3 mn, mx;
    crowd_.getBroadphaseAabb(mn, mx);
    if (!main_.m_sets[0].m_root && !main_.m_sets[1].m_root) {
        aabbMin = mn;
        aabbMax = mx;
        return;
    }
    aabbMin.setMin(mn);
    aabbMax.setMax(mx);
}

void CrowdBroadphase::resetPool(btDispatcher* dispatcher) {
    main_.resetPool(dispatcher);
    crowd_.resetPool(dispatcher);
}

}  // namespace rb::physics
