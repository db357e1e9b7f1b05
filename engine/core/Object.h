// The object model: GameObject, Transform, Component and the handles that point at them.
//
// Index
//   ObjectRef / CompRef<T> / TransformRef  handles that read empty once the target is gone
//   Transform                              local and world position, rotation, scale
//   Component                              base of every behaviour, with its life-cycle calls
//   GameObject                             name, tag, active flag, children, components
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/Id.h"
#include "engine/core/Math.h"

namespace rb {

class GameObject;
class Component;
class Scene;
class ChangeLog;
class Gui;
class Sequence;
struct ClassInfo;

// ---------------------------------------------------------------------------------------
// Handles

GameObject* resolve_object(Id id);
Component* resolve_component(Id id);

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const GameObject* obj);  // NOLINT: a plain object converts to a handle
    GameObject* get() const { return resolve_object(id_); }
    explicit operator bool() const { return get() != nullptr; }
    // Checked access: an empty reference is a content error.
    GameObject& operator*() const { return checked(); }
    GameObject* operator->() const { return &checked(); }
    GameObject& checked() const;
    Id id() const { return id_; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

private:
    Id id_;
};

class TransformRef {
public:
    TransformRef() = default;
    TransformRef(const GameObject* obj) : obj_(obj) {}  // NOLINT
    TransformRef(ObjectRef obj) : obj_(obj) {}          // NOLINT
    GameObject* object() const { return obj_.get(); }
    explicit operator bool() const { return bool(obj_); }
    class Transform& operator*() const;
    class Transform* operator->() const { return &**this; }
    ObjectRef object_ref() const { return obj_; }

private:
    ObjectRef obj_;
};

class ComponentRefBase {
public:
    ComponentRefBase() = default;
    explicit ComponentRefBase(Id id) : id_(id) {}
    Component* get_base() const { return resolve_component(id_); }
    Id id() const { return id_; }

protected:
    Id id_;
};

template <class T>
class CompRef : public ComponentRefBase {
public:
    CompRef() = default;
    CompRef(T* c);  // NOLINT
    T* get() const { return static_cast<T*>(get_base()); }
    explicit operator bool() const { return get() != nullptr; }
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }
    T& checked() const {
        T* p = get();
        if (!p) throw ContentError("empty component reference");
        return *p;
    }
};

// ---------------------------------------------------------------------------------------
// Transform

enum class Space { self, world };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p) {
        local_position_ = p;
        touch();
    }
    void set_local_rotation(const Quat& q) {
        local_rotation_ = q.normalized();
        touch();
    }
    void set_local_scale(const Vec3& s) {
        local_scale_ = s;
        touch();
    }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(const Vec3& deg) {
        local_rotation_ = Quat::euler(deg);
        touch();
    }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(const Vec3& world);
    void set_rotation(const Quat& world);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(const Vec3& deg) { set_rotation(Quat::euler(deg)); }

    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }

    void translate(const Vec3& delta, Space space = Space::self);
    void rotate(const Vec3& euler_deg, Space space = Space::self);
    void look_at(const Vec3& world_target, const Vec3& up = {0, 1, 0});

    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }

    GameObject& game_object() const { return *owner_; }
    Transform* parent() const;
    size_t child_count() const;
    Transform& child(size_t k) const;  // checked

    // When this transform's world pose may last have changed: a number that grows with every
    // change to its own local values or parent, or to any ancestor's. Equal stamps mean the
    // same position, rotation and scale, so a cache of them (the physics world's) can skip
    // recomputing them for what has not moved.
    uint64_t pose_stamp() const;
    // Marks the local values (or the parent) as changed; the setters call it.
    void touch();

private:
    inline static uint64_t clock_ = 0;  // the frame thread's count of transform changes
    uint64_t changed_at_ = 0;
    GameObject* owner_;
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_{1, 1, 1};
};

// ---------------------------------------------------------------------------------------
// Component

class Component {
public:
    virtual ~Component();
    Component() = default;

    // Life-cycle calls, in the order the engine makes them.
    virtual void awake() {}            // once, when the object first becomes active in a scene
    virtual void on_enable() {}        // each time the component becomes live
    virtual void start() {}            // once, before the component's first update
    // A class that does nothing in update, fixed_update or on_gui leaves them out: the scene
    // then stops visiting it for that call (an override must not call these base versions).
    virtual void update() { idle_ |= k_idle_update; }              // every frame while live
    virtual void fixed_update() { idle_ |= k_idle_fixed_update; }  // every physics step while live
    virtual void on_trigger_enter(GameObject& /*other*/) {}
    virtual void on_pointer_down() {}
    virtual void on_pointer_up() {}
    virtual void on_gui(Gui& /*gui*/) { idle_ |= k_idle_gui; }
    virtual void on_disable() {}
    virtual void on_destroy() {}

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;  // the object's name
    const std::string& tag() const;
    bool compare_tag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object active in the hierarchy of a running scene.
    bool is_active_and_enabled() const { return live_; }

    const ClassInfo& class_info() const;
    const std::string& class_name() const;
    Id id() const { return id_; }

    // Starts a timed sequence owned by this component: it runs at once up to its first wait.
    // It ends when this object is deactivated, this component is destroyed or the scene ends.
    void start_sequence(Sequence seq);
    void stop_all_sequences();

    // Convenience look-ups on the own object.
    template <class T>
    T* get_component() const;

protected:
    // A copy of a component's own state (a pooled object's saved state, ObjectSnapshot)
    // copies nothing of this base: a copy is detached, and an assignment leaves the target
    // where and what it is (its object, handle, enabled and life-cycle flags).
    Component(const Component&) {}
    Component& operator=(const Component&) { return *this; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    Id id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool start_queued_ = false;
    // Which of the per-frame calls this class leaves to the base (set by the base versions).
    static constexpr uint8_t k_idle_update = 1, k_idle_fixed_update = 2, k_idle_gui = 4;
    uint8_t idle_ = 0;
    size_t live_index_ = 0;
};

// ---------------------------------------------------------------------------------------
// Per-object data that the renderer, physics and UI layout read

enum class MeshShape { none, box, sphere, capsule, cylinder, plane, cone, triangles, model };

// A model's triangles, built once from its parts and shared by every object that shows it.
// Corners run counter-clockwise seen from outside; each triangle has its own colour.
struct ModelMesh {
    std::string name;
    std::vector<Vec3> corners;   // three per triangle
    std::vector<Color> colors;   // one per triangle
    Vec3 min, max;               // bounds
    // Skinned models (one mesh for a jointed body): the bone each triangle moves with, one per
    // triangle; empty for a rigid model.
    std::vector<uint8_t> bones = {};
    // The same model with fewer triangles, for drawing it farther off (null: none); it may
    // have a coarser one of its own.
    std::shared_ptr<const ModelMesh> coarser = nullptr;
    size_t triangle_count() const { return colors.size(); }
};

// Where a skinned model's bone stands this frame, in its object's space.
struct BonePose {
    Vec3 position;
    Quat rotation;
};

struct MeshData {
    MeshShape shape = MeshShape::none;
    Color color;                    // model: a tint over its own colours
    std::vector<Vec3> vertices;     // triangles only: three per triangle
    bool visible = true;
    std::shared_ptr<const ModelMesh> model = nullptr;  // model only
    std::vector<BonePose> bones = {};  // skinned model: one per bone its triangles name
};

enum class ColliderShape { none, box, sphere, capsule, mesh, heightfield };

struct HeightField;

struct ColliderData {
    ColliderShape shape = ColliderShape::none;
    Vec3 center;
    Vec3 size{1, 1, 1};     // box
    float radius = 0.5f;    // sphere, capsule
    float height = 2.0f;    // capsule
    bool trigger = false;
    int layer = 0;
    // heightfield: the grid (HeightField.h), shared with whoever made it; never a trigger
    // or a body.
    std::shared_ptr<const HeightField> heights = {};
};

struct RectData {
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;   // offset of the pivot from the anchor, reference pixels
    Vec2 size{100, 30};
};

// ---------------------------------------------------------------------------------------
// GameObject

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view t) const { return tag_ == t; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    void set_active(bool on);

    GameObject* parent() const { return parent_; }
    void set_parent(GameObject* parent, bool keep_world = true);
    size_t child_count() const { return children_.size(); }
    GameObject& child(size_t k) const;  // checked; inactive children count
    const std::vector<GameObject*>& children() const { return children_; }
    std::string path() const;           // "/Root/Child"

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    Id id() const { return id_; }
    ObjectRef ref() const { return ObjectRef(this); }
    uint64_t creation_order() const { return order_; }
    bool destroying() const { return destroying_; }

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    T& require_component() const {
        if (T* p = get_component<T>()) return *p;
        throw ContentError(path() + " has no " + typeid(T).name());
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    Component* get_component(std::string_view class_name) const;
    template <class T, class... A>
    T& add_component(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& r = *c;
        attach(std::move(c));
        return r;
    }
    Component& attach(std::unique_ptr<Component> c);

    std::optional<MeshData> mesh;
    std::optional<ColliderData> collider;
    std::optional<RectData> rect;

    // Pointers to this object's trigger contacts; used by physics.
    void send_trigger_enter(GameObject& other);

    // Lists this object in its scene's change log (see ChangeLog.h). The engine does so for
    // every change it makes; code that edits `collider` or `mesh` of a live object in place
    // calls it, so the physics sees the edit.
    void note_change();

private:
    friend class Scene;
    Scene* scene_;
    ChangeLog* changes_;  // the scene's
    Id id_;
    uint64_t noted_at_ = UINT64_MAX;  // ChangeLog::k_never: not listed yet
    uint64_t order_ = 0;
    size_t slot_ = 0;  // position in the scene's object list
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool destroying_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
};

inline void Transform::touch() {
    changed_at_ = ++clock_;
    owner_->note_change();
}

template <class T>
T* Component::get_component() const {
    return object_->get_component<T>();
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (T* p = get_component<T>()) return p;
    for (GameObject* c : children_)
        if (T* p = c->get_component_in_children<T>(include_inactive)) return p;
    return nullptr;
}

template <class T>
CompRef<T>::CompRef(T* c) : ComponentRefBase(c ? c->id() : Id{}) {}

}  // namespace rb
