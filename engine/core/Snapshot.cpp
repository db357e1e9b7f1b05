/*
 * Records the state of a branch of objects and writes it back later. Taking walks the branch depth
 * first, parent before children, and appends to two flat lists: one of nodes, one of detached
 * component copies. Checking and restoring walk in the same order with a running index, so each
 * object meets its own node. The whole branch is compared before anything is written, so a
 * mismatch leaves the objects as they are.
 */
#include "engine/core/Snapshot.h"

#include <typeinfo>

#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace rb {

bool ObjectSnapshot::keep(const GameObject& o) {
    Node n;
    n.id = o.id();
    n.children = o.children().size();
    const Transform& t = o.transform();
    n.position = t.local_position();
    n.rotation = t.local_rotation();
    n.scale = t.local_scale();
    n.active = o.active_self();
    n.tag = o.tag();
    n.collider = o.collider;
    n.has_mesh = o.mesh.has_value();
    n.shows = o.mesh && o.mesh->visible;
    n.first_part = parts_.size();
    n.parts = o.components().size();
    for (const auto& c : o.components()) {
        const ClassInfo& info = c->class_info();
        // The lists may already hold earlier objects here; take() clears them when this returns
        // false.
        if (!info.copy_state) return false;
        Part p;
        p.state = info.make();
        info.copy_state(*p.state, *c);
        p.enabled = c->enabled();
        parts_.push_back(std::move(p));
    }
    // Pushed before the children are visited, so that the nodes stand in walk order.
    nodes_.push_back(std::move(n));
    for (const GameObject* ch : o.children())
        if (!keep(*ch)) return false;
    return true;
}

bool ObjectSnapshot::take(const GameObject& root) {
    nodes_.clear();
    parts_.clear();
    if (keep(root)) return true;
    nodes_.clear();
    parts_.clear();
    return false;
}

bool ObjectSnapshot::matches(const GameObject& o, size_t& at) const {
    if (at >= nodes_.size()) return false;
    const Node& n = nodes_[at++];
    if (o.id() != n.id || o.destroying() || o.children().size() != n.children || o.components().size() != n.parts ||
        o.mesh.has_value() != n.has_mesh)
        return false;
    for (size_t k = 0; k < n.parts; ++k) {
        const Component& c = *o.components()[k];
        const Component& kept = *parts_[n.first_part + k].state;
        // Compares the exact class, so that copy_state() in put_back() gets a source of the same
        // class as its target.
        if (typeid(c) != typeid(kept)) return false;
    }
    for (const GameObject* ch : o.children())
        if (!matches(*ch, at)) return false;
    return true;
}

void ObjectSnapshot::put_back(GameObject& o, size_t& at) const {
    const Node& n = nodes_[at++];
    if (o.active_self() != n.active) o.set_active(n.active);
    Transform& t = o.transform();
    t.set_local_position(n.position);
    t.set_local_rotation(n.rotation);
    t.set_local_scale(n.scale);
    if (o.tag() != n.tag) o.set_tag(n.tag);
    o.collider = n.collider;
    if (o.mesh) o.mesh->visible = n.shows;
    o.note_change();
    Scene& scene = o.scene();
    for (size_t k = 0; k < n.parts; ++k) {
        Component& c = *o.components()[k];
        const Part& p = parts_[n.first_part + k];
        // Ended before the copy, so that no sequence begun under the old state goes on over the
        // restored fields.
        c.stop_all_sequences();
        c.class_info().copy_state(c, *p.state);
        if (c.enabled() != p.enabled) c.set_enabled(p.enabled);
        scene.restart(c);
    }
    for (GameObject* ch : o.children()) put_back(*ch, at);
}

bool ObjectSnapshot::restore(GameObject& root) const {
    if (nodes_.empty() || root.active_in_hierarchy()) return false;
    size_t at = 0;
    if (!matches(root, at) || at != nodes_.size()) return false;
    // The check moved the index to the end; the writing pass starts again at the root's node.
    at = 0;
    put_back(root, at);
    return true;
}

}  // namespace rb
