// A scene: the objects of one level or menu, their look-up indexes, and the lists the frame
// loop walks (live components, pending starts, running sequences, pending destroys).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

namespace rb {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// How the scene's world looks: sky, ambient light and fog. The sun is the first
// directional light: the sky draws its disc where that light comes from.
struct RenderSettings {
    Color sky_top{0.35f, 0.55f, 0.85f, 1};
    Color sky_bottom{0.78f, 0.84f, 0.9f, 1};
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    bool fog = false;
    Color fog_color{0.7f, 0.75f, 0.8f, 1};
    float fog_start = 30;
    float fog_end = 200;
    float haze = 0.5f;      // 0..1: how much the horizon glows toward the sun's colour
    float sun_size = 1.5f;  // the sun disc's radius in degrees; 0 draws none
};

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();  // ends every object, component and sequence
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    RenderSettings render;
    const std::string& source_file() const { return source_file_; }
    void set_source_file(std::string f) { source_file_ = std::move(f); }

    // Objects ---------------------------------------------------------------------------
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    // A copy of a template object (and its children, components and field values) at a
    // world position and rotation. References inside the template point into the copy.
    GameObject& instantiate(const GameObject& tmpl, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // Takes effect at the end of the frame (the object is still usable until then).
    void destroy(GameObject& obj);
    void destroy_after(GameObject& obj, double seconds);

    // Look-ups. find() and find_with_tag() see active objects only (active in hierarchy).
    GameObject* find(std::string_view name) const;
    GameObject& require(std::string_view name) const;  // ContentError when nothing is found
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    GameObject* find_with_tag(std::string_view tag) const;
    // "/Root/Child/Leaf", active or not.
    GameObject* find_path(std::string_view path) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t object_count() const { return objects_.size(); }
    // Every object in creation order (tests, tools, the renderer).
    template <class F>
    void for_each_object(F&& f) const {
        for (auto& o : objects_)
            if (o) f(*o);
    }
    // The first component of a class: one on an active object if there is one.
    Component* find_component(std::string_view class_name) const;
    template <class T>
    T* find_component() const {
        T* fallback = nullptr;
        for (auto& o : objects_) {
            if (!o) continue;
            if (T* c = o->get_component<T>()) {
                if (o->active_in_hierarchy()) return c;
                if (!fallback) fallback = c;
            }
        }
        return fallback;
    }

    // Life ------------------------------------------------------------------------------
    // Starts the scene: awake and enable everything active. Before this, objects are built
    // and wired without any life-cycle call.
    void begin();
    bool running() const { return running_; }
    void run_starts();
    void update();
    void fixed_update();
    void resume_sequences();
    void gui(Gui& g);  // on_gui of every live component, in update order
    void flush_destroys();
    // Ends the scene: disable and destroy every object. Also done by the destructor.
    void end();

    // The component's start() runs again the next time it is live, as a new one's would (a
    // pooled object brought back; its state put back first, see ObjectSnapshot).
    void restart(Component& c);

    void start_sequence(Component& owner, Sequence seq);
    void stop_sequences_of(const Component& owner);
    size_t running_sequences() const;
    size_t live_components() const { return live_count_; }

    // What changed since a reader last looked (the physics world reads it).
    const std::shared_ptr<ChangeLog>& changes() const { return changes_; }

    // Called with every callback that threw: logs one line, the rest goes on.
    template <class F>
    static void guarded(const Component* c, const char* what, F&& f);
    static void report_error(const Component* c, const char* what, const std::exception& e);

private:
    friend class GameObject;
    friend class Component;
    void index_name(GameObject& o);
    void unindex_name(GameObject& o);
    void index_tag(GameObject& o);
    void unindex_tag(GameObject& o);
    void activate_tree(GameObject& o);    // o became active in hierarchy
    void deactivate_tree(GameObject& o);  // o is no longer active in hierarchy
    void component_became_live(Component& c);
    void component_left_live(Component& c);
    void awake_component(Component& c);
    void destroy_now(GameObject& o);
    GameObject& create_object_inactive(std::string name, GameObject* parent);
    void reserve_tag_lists();  // headroom in each tag's list, for what play retags

    std::string name_;
    std::string source_file_;
    std::shared_ptr<ChangeLog> changes_;
    bool running_ = false;
    bool ending_ = false;
    uint64_t next_order_ = 1;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once destroyed
    size_t destroyed_slots_ = 0;
    std::vector<GameObject*> roots_;
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>> names_;
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>> tags_;

    // A live component and the per-frame calls the walks skip for it (Component::k_idle_*:
    // learnt from its first call of each), kept in the list so that a walk does not touch
    // the components it skips.
    struct Live {
        Component* c;
        uint8_t skip = 0;
    };
    std::vector<Live> live_;  // update order; null where a component left
    template <class F>
    void walk_live(uint8_t idle_bit, const char* what, F&& call);
    size_t live_count_ = 0;
    bool live_dirty_ = false;
    std::vector<Id> pending_start_;
    std::vector<ObjectRef> pending_destroy_;
    bool starting_ = false;        // run_starts() is reading pending_start_
    bool destroying_now_ = false;  // flush_destroys() is reading pending_destroy_
    // The tree walks' scratch lists, whose room is kept from frame to frame (Scene.cpp).
    std::vector<Component*> scratch_components_;
    std::vector<ObjectRef> scratch_objects_;
    size_t tag_room_for_ = 0;  // the object count when the tag lists were last given room
    struct Timed {
        ObjectRef obj;
        double at;
    };
    std::vector<Timed> timed_destroy_;

    struct Running {
        Id owner;
        Sequence::Handle handle;
        bool dead = false;
    };
    std::vector<Running> sequences_;
    bool resuming_ = false;
};

template <class F>
void Scene::guarded(const Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        report_error(c, what, e);
    }
}

}  // namespace rb
