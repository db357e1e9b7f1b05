/*
 * Carries out changes to the object tree and resolves the handles that point into it. Objects
 * enter a process-wide slot pool when constructed and components when attached; their destructors
 * take them out, after which old handles resolve to null. Transforms store local values and work
 * out world values by walking up the parents on each call. Edits are reported through
 * note_change() for the scene's change log and note_hierarchy_change() for the tree count, and a
 * running scene is also told when an object or component starts or stops being live.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/ChangeLog.h"
#include "engine/core/Handle.h"
#include "engine/core/HierarchyRevision.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace rb {

// Object.h only forward-declares ChangeLog and so spells the value out; this stops the build if
// the two differ.
static_assert(ChangeLog::k_never == UINT64_MAX, "GameObject::noted_at_ starts as never listed");

void GameObject::note_change() { changes_->note(id_, noted_at_); }

namespace {
// The pools outlive every scene, including one the engine still holds at exit (statics are
// destroyed in reverse order of first use), so they are never destroyed.
SlotPool<GameObject>& object_pool() {
    static auto* pool = new SlotPool<GameObject>;
    return *pool;
}
SlotPool<Component>& component_pool() {
    static auto* pool = new SlotPool<Component>;
    return *pool;
}
}  // namespace

GameObject* resolve_object(Id id) {
    GameObject* o = id ? object_pool().get(id) : nullptr;
    return o;
}
Component* resolve_component(Id id) { return id ? component_pool().get(id) : nullptr; }

ObjectRef::ObjectRef(const GameObject* obj) : id_(obj ? obj->id() : Id{}) {}

GameObject& ObjectRef::checked() const {
    GameObject* o = get();
    if (!o) throw ContentError("empty object reference");
    return *o;
}

Transform& TransformRef::operator*() const {
    GameObject* o = obj_.get();
    if (!o) throw ContentError("empty transform reference");
    return o->transform();
}

// ---------------------------------------------------------------------------------------
// Transform

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}
size_t Transform::child_count() const { return owner_->child_count(); }
Transform& Transform::child(size_t k) const { return owner_->child(k).transform(); }

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transform_point(local_position_) : local_position_;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies axis by axis and leaves rotation out, so under a turned, unevenly scaled parent it is
// only an approximation.
Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p ? Vec3::scale(p->lossy_scale(), local_scale_) : local_scale_;
}

void Transform::set_position(const Vec3& world) {
    const Transform* p = parent();
    local_position_ = p ? p->inverse_transform_point(world) : world;
    touch();
}

void Transform::set_rotation(const Quat& world) {
    const Transform* p = parent();
    local_rotation_ = (p ? p->rotation().inverse() * world : world).normalized();
    touch();
}

uint64_t Transform::pose_stamp() const {
    uint64_t s = changed_at_;
    // touch() stamps just the transform it is called on, so a moved ancestor is found here: own
    // stamp 5 under a parent stamped 9 gives 9.
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) s = std::max(s, p->transform().changed_at_);
    return s;
}

Vec3 Transform::transform_point(const Vec3& local) const {
    // Scale, then rotate, then move, then the parent's turn. With scale 2, yaw 90 and position (5,
    // 0, 0), the point (1, 0, 0) becomes (2, 0, 0), (0, 0, -2), then (5, 0, -2).
    Vec3 own = local_rotation_ * Vec3::scale(local, local_scale_) + local_position_;
    const Transform* p = parent();
    return p ? p->transform_point(own) : own;
}

Vec3 Transform::inverse_transform_point(const Vec3& world) const {
    const Transform* p = parent();
    Vec3 in_parent = p ? p->inverse_transform_point(world) : world;
    // Undoes transform_point() in the opposite order, from the root down to this transform.
    Vec3 v = local_rotation_.inverse() * (in_parent - local_position_);
    // An axis scaled to zero cannot be undone; its coordinate becomes 0 rather than infinity.
    auto safe = [](float s) { return std::fabs(s) > 1e-8f ? 1.0f / s : 0.0f; };
    return {v.x * safe(local_scale_.x), v.y * safe(local_scale_.y), v.z * safe(local_scale_.z)};
}

void Transform::translate(const Vec3& delta, Space space) {
    // delta follows the object's own turned axes but is not scaled, so its length is in world
    // units.
    if (space == Space::self)
        set_position(position() + rotation() * delta);
    else
        set_position(position() + delta);
}

void Transform::rotate(const Vec3& euler_deg, Space space) {
    Quat r = Quat::euler(euler_deg);
    if (space == Space::self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left.
        local_rotation_ = (local_rotation_ * r).normalized();
        touch();
    } else
        set_rotation(r * rotation());
}

void Transform::look_at(const Vec3& world_target, const Vec3& up) {
    Vec3 d = world_target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is;
    // look_rotation() would return the identity.
    if (d.length_sq() > 1e-12f) set_rotation(Quat::look_rotation(d, up));
}

// ---------------------------------------------------------------------------------------
// Component

Component::~Component() { component_pool().remove(id_); }

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
const std::string& Component::name() const { return object_->name(); }
const std::string& Component::tag() const { return object_->tag(); }
bool Component::compare_tag(std::string_view t) const { return object_->compare_tag(t); }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_) return;  // not attached yet (a scene file setting the flag)
    Scene& s = scene();
    // Outside a running scene, or under an inactive object, only the flag changes; attach() reads
    // it when it adds to a running scene.
    if (!s.running() || !object_->active_in_hierarchy()) return;
    if (on)
        s.component_became_live(*this);
    else if (live_)
        s.component_left_live(*this);
}

const ClassInfo& Component::class_info() const {
    // typeid(*this) gives the most derived class, so that class itself must be registered, not
    // just its base.
    const ClassInfo* info = ClassRegistry::find(std::type_index(typeid(*this)));
    if (!info) throw ContentError(std::string("component class not registered: ") + typeid(*this).name());
    return *info;
}

const std::string& Component::class_name() const { return class_info().name; }

void Component::start_sequence(Sequence seq) { scene().start_sequence(*this, std::move(seq)); }
void Component::stop_all_sequences() { scene().stop_sequences_of(*this); }

// ---------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), changes_(scene.changes_.get()), name_(std::move(name)), transform_(*this) {
    // note_change() passes id_ to the log, so the handle has to exist first.
    id_ = object_pool().add(this);
    note_change();
}

GameObject::~GameObject() {
    // Cleared by hand while the handle, name and transform still exist, so component destructors
    // can use them. Left to member destruction, transform_ would go first.
    components_.clear();
    object_pool().remove(id_);
}

void GameObject::set_name(std::string name) {
    if (name == name_) return;
    // The index must be left under the old name and joined under the new one, so the change sits
    // between the two calls.
    scene_->unindex_name(*this);
    name_ = std::move(name);
    scene_->index_name(*this);
}

void GameObject::set_tag(std::string tag) {
    if (tag == tag_) return;
    scene_->unindex_tag(*this);
    tag_ = std::move(tag);
    scene_->index_tag(*this);
}

bool GameObject::active_in_hierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_self_) return false;
    return true;
}

void GameObject::set_active(bool on) {
    if (active_self_ == on) return;
    bool was = active_in_hierarchy();
    active_self_ = on;
    note_change();
    // Under an inactive parent the flag can flip while `now` equals `was`; the scene is then not
    // called.
    bool now = active_in_hierarchy();
    if (!scene_->running() || was == now) return;
    if (now)
        scene_->activate_tree(*this);
    else
        scene_->deactivate_tree(*this);
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_) return;
    // Refuses a loop in the tree before anything is changed, so a throw leaves the object where it
    // was.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw ContentError("cannot parent " + path() + " under its own child");
    // World values depend on the parent, so they are read before the move.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    bool was = active_in_hierarchy();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    from.erase(std::remove(from.begin(), from.end(), this), from.end());
    parent_ = parent;
    (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
    note_hierarchy_change();
    // Needed even without keep_world: the local values stay, but the new parent changes the world
    // pose.
    transform_.touch();

    // Position and rotation are kept, scale is not: a child of scale 1 put under a parent of scale
    // 2 ends up at 2.
    if (keep_world) {
        transform_.set_position(pos);
        transform_.set_rotation(rot);
    }
    bool now = active_in_hierarchy();
    if (scene_->running() && was != now) {
        if (now)
            scene_->activate_tree(*this);
        else
            scene_->deactivate_tree(*this);
    }
}

GameObject& GameObject::child(size_t k) const {
    if (k >= children_.size())
        throw ContentError(path() + " has no child " + std::to_string(k) + " (it has " +
                           std::to_string(children_.size()) + ")");
    return *children_[k];
}

std::string GameObject::path() const {
    std::string p = parent_ ? parent_->path() : std::string();
    return p + "/" + name_;
}

Component* GameObject::get_component(std::string_view class_name) const {
    for (auto& c : components_) {
        const ClassInfo* info = ClassRegistry::find(std::type_index(typeid(*c)));
        // Matches the exact class name; unlike the template version, it does not find a derived
        // class by its base. Unregistered classes are passed over.
        if (info && info->name == class_name) return c.get();
    }
    return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    Component& r = *c;
    r.object_ = this;
    r.id_ = component_pool().add(&r);
    components_.push_back(std::move(c));
    note_hierarchy_change();
    note_change();
    if (scene_->running() && active_in_hierarchy()) {
        scene_->awake_component(r);
        // awake() may have disabled the component, deactivated the object or already made it live,
        // so the state is checked again.
        if (r.enabled_ && active_in_hierarchy() && !r.live_) scene_->component_became_live(r);
    }
    return r;
}

void GameObject::send_trigger_enter(GameObject& other) {
    // Handles rather than pointers, because a component's callback may destroy either object.
    ObjectRef self(this), them(&other);
    // Goes by index because a callback may add a component and make the vector reallocate, which
    // would break iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->live_) continue;
        Scene::guarded(c, "on_trigger_enter", [&] {
            if (GameObject* o = them.get()) c->on_trigger_enter(*o);
        });
        // Once this object is gone, components_ must not be read again, not even for the loop
        // test.
        if (!self.get()) return;
    }
}

}  // namespace rb
