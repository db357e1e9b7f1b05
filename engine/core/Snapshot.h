// The state of an object and everything under it, kept to be put back later: an object kept
// in a pool (survival's soldiers) comes back as it was when it was made, instead of being
// made again.
//
// Kept for each object of the branch, in order from the root: its local pose, whether it is
// active itself, its tag, its collider and whether its mesh shows; for each of its
// components a detached copy of the component's whole state (its class's copy,
// ClassInfo::copy_state) and whether it is enabled.
//
// restore() needs the branch switched off (its root not active in the hierarchy) and as it
// was taken: the same objects and the same components in the same order. It writes the kept
// state back, ends the components' sequences and has each component start again the next
// time it is live, as a new one would. It allocates nothing once the branch's strings and
// lists have held what they get back (their room is kept).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace rb {

class ObjectSnapshot {
public:
    ObjectSnapshot() = default;
    ObjectSnapshot(const ObjectSnapshot&) = delete;
    ObjectSnapshot& operator=(const ObjectSnapshot&) = delete;

    // False, keeping nothing, when a component of the branch is of a class whose state cannot
    // be copied.
    bool take(const GameObject& root);
    // False, changing nothing, when nothing is kept, the root is active in the hierarchy or
    // the branch is not as taken.
    bool restore(GameObject& root) const;
    bool empty() const { return nodes_.empty(); }
    size_t object_count() const { return nodes_.size(); }

private:
    struct Part {
        std::unique_ptr<Component> state;
        bool enabled = true;
    };
    struct Node {
        Id id;
        size_t children = 0;
        Vec3 position, scale;
        Quat rotation;
        bool active = true;
        std::string tag;
        std::optional<ColliderData> collider;
        bool has_mesh = false, shows = false;
        size_t first_part = 0, parts = 0;
    };
    bool matches(const GameObject& o, size_t& at) const;
    void put_back(GameObject& o, size_t& at) const;
    bool keep(const GameObject& o);

    std::vector<Node> nodes_;
    std::vector<Part> parts_;
};

}  // namespace rb
