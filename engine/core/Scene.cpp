#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>

#include "engine/core/ChangeLog.h"
#include "engine/core/Engine.h"
#include "engine/core/HierarchyRevision.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace rb {

Scene::Scene(std::string name) : name_(std::move(name)), changes_(std::make_shared<ChangeLog>()) {
    // The frame loop's lists start with room for a level's fight (kills' routines, the
    // dead removed, a group switched on), so that they do not grow in the middle of it.
    sequences_.reserve(256);
    pending_start_.reserve(256);
    pending_destroy_.reserve(64);
}

Scene::~Scene() { end(); }

namespace {
// Scenes are also built off the frame thread (a loading scene, a level's picture).
std::atomic<uint64_t> g_hierarchy_revision{0};
}  // namespace

uint64_t hierarchy_revision() { return g_hierarchy_revision.load(std::memory_order_relaxed); }
void note_hierarchy_change() { g_hierarchy_revision.fetch_add(1, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// Objects

GameObject& Scene::create_object(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *obj;
    o.order_ = next_order_++;
    o.slot_ = objects_.size();
    objects_.push_back(std::move(obj));
    o.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(&o);
    note_hierarchy_change();
    index_name(o);
    index_tag(o);
    // Objects made while the scene runs (copies, spawns) come alive at once.
    if (running_ && o.active_in_hierarchy()) activate_tree(o);
    return o;
}

namespace {

// Copies one object's own state (not children, not components).
void copy_object_state(const GameObject& from, GameObject& to) {
    to.set_tag(from.tag());
    to.set_active(from.active_self());
    to.transform().set_local_position(from.transform().local_position());
    to.transform().set_local_rotation(from.transform().local_rotation());
    to.transform().set_local_scale(from.transform().local_scale());
    to.mesh = from.mesh;
    to.collider = from.collider;
    to.rect = from.rect;
}

struct CopyMap {
    std::vector<std::pair<Id, Id>> objects;
    std::vector<std::pair<Id, Id>> components;
    Id map(const std::vector<std::pair<Id, Id>>& m, Id id) const {
        for (auto& [a, b] : m)
            if (a == id) return b;
        return id;
    }
    Value remap(const Value& v) const {
        if (v.is<ObjectValue>()) return ObjectValue{map(objects, v.as<ObjectValue>().id)};
        if (v.is<ComponentValue>()) return ComponentValue{map(components, v.as<ComponentValue>().id)};
        if (v.is<ValueList>()) {
            ValueList out;
            for (auto& e : v.as<ValueList>()) out.push_back(remap(e));
            return out;
        }
        return v;
    }
};

}  // namespace

GameObject& Scene::instantiate(const GameObject& tmpl, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
    // Build the copy inactive so that nothing wakes before every field is in place.
    CopyMap map;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    auto build = [&](auto& self, const GameObject& from, GameObject* to_parent) -> GameObject& {
        GameObject& to = create_object_inactive(from.name(), to_parent);
        copy_object_state(from, to);
        map.objects.emplace_back(from.id(), to.id());
        for (auto& c : from.components()) {
            auto copy = c->class_info().make();
            copy->enabled_ = c->enabled_;
            Component& placed = to.attach(std::move(copy));
            map.components.emplace_back(c->id(), placed.id());
        }
        pairs.emplace_back(&from, &to);
        for (GameObject* ch : from.children()) self(self, *ch, &to);
        return to;
    };
    bool was_running = running_;
    running_ = false;  // attach() and set_active() stay quiet while the copy is built
    GameObject& root = build(build, tmpl, parent);
    running_ = was_running;
    root.active_self_ = tmpl.active_self();

    for (auto& [from, to] : pairs) {
        for (size_t i = 0; i < from->components().size(); ++i) {
            const Component& src = *from->components()[i];
            Component& dst = *to->components()[i];
            for (const FieldInfo& f : src.class_info().fields) {
                if (f.kind == FieldKind::event) {
                    Event* se = f.event(const_cast<Component&>(src));
                    std::vector<EventTarget> targets = se->targets();
                    for (auto& t : targets) t.object = ObjectRef(resolve_object(map.map(map.objects, t.object.id())));
                    f.event(dst)->set_targets(std::move(targets));
                } else {
                    guarded(&dst, "copy", [&] { f.set(dst, map.remap(f.get(src))); });
                }
            }
        }
    }
    root.transform().set_position(position);
    root.transform().set_rotation(rotation);
    if (running_ && root.active_in_hierarchy()) activate_tree(root);
    return root;
}

GameObject& Scene::create_object_inactive(std::string name, GameObject* parent) {
    bool was = running_;
    running_ = false;
    GameObject& o = create_object(std::move(name), parent);
    running_ = was;
    return o;
}

void Scene::destroy(GameObject& obj) {
    if (obj.destroying_) return;
    obj.destroying_ = true;
    obj.note_change();
    pending_destroy_.push_back(obj.ref());
}

void Scene::destroy_after(GameObject& obj, double seconds) {
    timed_destroy_.push_back({obj.ref(), Time::time() + seconds});
}

// ---------------------------------------------------------------------------------------
// Look-ups

void Scene::index_name(GameObject& o) {
    auto& v = names_[o.name_];
    // Keep creation order so that "the first active object of that name" is stable.
    auto at = std::upper_bound(v.begin(), v.end(), &o,
                               [](GameObject* a, GameObject* b) { return a->order_ < b->order_; });
    v.insert(at, &o);
}

void Scene::unindex_name(GameObject& o) {
    auto it = names_.find(o.name_);
    if (it == names_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
    if (v.empty()) names_.erase(it);
}

void Scene::index_tag(GameObject& o) {
    auto& v = tags_[o.tag_];
    auto at = std::upper_bound(v.begin(), v.end(), &o,
                               [](GameObject* a, GameObject* b) { return a->order_ < b->order_; });
    v.insert(at, &o);
}

void Scene::unindex_tag(GameObject& o) {
    auto it = tags_.find(o.tag_);
    if (it == tags_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
    if (v.empty()) tags_.erase(it);
}

GameObject* Scene::find(std::string_view name) const {
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->active_in_hierarchy()) return o;
    return nullptr;
}

GameObject& Scene::require(std::string_view name) const {
    if (GameObject* o = find(name)) return *o;
    throw ContentError("no active object named \"" + std::string(name) + "\"");
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = tags_.find(tag);
    if (it == tags_.end()) return out;
    for (GameObject* o : it->second)
        if (o->active_in_hierarchy()) out.push_back(o);
    return out;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
    auto it = tags_.find(tag);
    if (it == tags_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->active_in_hierarchy()) return o;
    return nullptr;
}

GameObject* Scene::find_path(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    const std::vector<GameObject*>* level = &roots_;
    GameObject* found = nullptr;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        found = nullptr;
        for (GameObject* o : *level)
            if (o->name_ == part) {
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = &found->children_;
        pos = end + 1;
    }
    return found;
}

Component* Scene::find_component(std::string_view class_name) const {
    Component* fallback = nullptr;
    for (auto& o : objects_) {
        if (!o) continue;
        if (Component* c = o->get_component(class_name)) {
            if (o->active_in_hierarchy()) return c;
            if (!fallback) fallback = c;
        }
    }
    return fallback;
}

// ---------------------------------------------------------------------------------------
// Life

void Scene::report_error(const Component* c, const char* what, const std::exception& e) {
    std::string where;
    if (c) {
        const ClassInfo* info = ClassRegistry::find(std::type_index(typeid(*c)));
        where = (info ? info->name : std::string("component")) + " on " + c->game_object().path() + " (" + what + "): ";
    }
    log_error(where + e.what());
}

void Scene::awake_component(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    guarded(&c, "awake", [&] { c.awake(); });
}

void Scene::component_became_live(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    c.live_index_ = live_.size();
    live_.push_back({&c});
    ++live_count_;
    guarded(&c, "on_enable", [&] { c.on_enable(); });
    if (c.live_ && !c.started_ && !c.start_queued_) {
        c.start_queued_ = true;
        pending_start_.push_back(c.id());
    }
}

void Scene::component_left_live(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    live_[c.live_index_] = {nullptr};
    live_dirty_ = true;
    --live_count_;
    guarded(&c, "on_disable", [&] { c.on_disable(); });
}

namespace {

// A stretch at the end of one of the scene's scratch lists, for a walk that can start further
// walks (a component's awake switching on another object): each walk appends its own stretch
// and cuts it off again as it returns, so the lists keep their room and a walk allocates
// nothing once they have grown. Read by index: the list may grow under a nested walk.
template <class T>
class ScratchStretch {
public:
    // Appends `as(x)` for each x of `from`.
    template <class Range, class As>
    ScratchStretch(std::vector<T>& list, const Range& from, As as) : list_(list), begin_(list.size()) {
        for (const auto& x : from) list_.push_back(as(x));
        end_ = list_.size();
    }
    ~ScratchStretch() { list_.resize(begin_); }
    ScratchStretch(const ScratchStretch&) = delete;
    ScratchStretch& operator=(const ScratchStretch&) = delete;
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }
    T& operator[](size_t k) { return list_[k]; }

private:
    std::vector<T>& list_;
    size_t begin_, end_;
};

}  // namespace

void Scene::activate_tree(GameObject& root) {
    ObjectRef ref(&root);
    // Awake and enable component by component, like a designer expects: a component's
    // awake() can already see the ones before it enabled.
    {
        ScratchStretch<Component*> comps(scratch_components_, root.components_,
                                         [](const std::unique_ptr<Component>& c) { return c.get(); });
        for (size_t k = comps.begin(); k < comps.end(); ++k) {
            Component* c = comps[k];
            if (!ref.get() || !root.active_in_hierarchy()) return;
            awake_component(*c);
            if (c->enabled_ && root.active_in_hierarchy() && !root.destroying_) component_became_live(*c);
        }
    }
    ScratchStretch<ObjectRef> kids(scratch_objects_, root.children_, [](GameObject* c) { return ObjectRef(c); });
    for (size_t k = kids.begin(); k < kids.end(); ++k) {
        GameObject* ch = kids[k].get();
        if (ch && ch->parent_ == &root && ch->active_in_hierarchy()) activate_tree(*ch);
    }
}

void Scene::deactivate_tree(GameObject& root) {
    for (auto& c : root.components_) {
        stop_sequences_of(*c);
        if (c->live_) component_left_live(*c);
    }
    ScratchStretch<ObjectRef> kids(scratch_objects_, root.children_, [](GameObject* c) { return ObjectRef(c); });
    for (size_t k = kids.begin(); k < kids.end(); ++k) {
        GameObject* ch = kids[k].get();
        if (ch && ch->active_self_) deactivate_tree(*ch);
    }
}

void Scene::begin() {
    if (running_) return;
    running_ = true;
    // Room for every component of the scene live at once and for the tag lists to take what
    // a fight retags (the dead's hit zones), so that neither grows in the middle of play.
    size_t components = 0;
    for (auto& o : objects_)
        if (o) components += o->components().size();
    live_.reserve(components + components / 2 + 256);
    reserve_tag_lists();
    std::vector<ObjectRef> roots(roots_.begin(), roots_.end());
    for (ObjectRef& r : roots)
        if (GameObject* o = r.get(); o && o->active_self_) activate_tree(*o);
}

void Scene::run_starts() {
    // Starts can enable further components, which join the end of the list while it is read:
    // run round by round until no start is pending. Read by index and cut once at the end, the
    // list keeps its room from frame to frame. A start that calls this again finds it running.
    if (starting_) return;
    starting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } running{starting_};
    size_t done = 0;
    for (int round = 0; round < 16 && done < pending_start_.size(); ++round) {
        // (The scene ending in a start empties the list.)
        for (const size_t end = pending_start_.size(); done < std::min(end, pending_start_.size()); ++done) {
            Component* c = resolve_component(pending_start_[done]);
            if (!c) continue;
            c->start_queued_ = false;
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            guarded(c, "start", [&] { c->start(); });
        }
    }
    pending_start_.erase(pending_start_.begin(),
                         pending_start_.begin() + static_cast<std::ptrdiff_t>(std::min(done, pending_start_.size())));
    // Starts build what a level makes for itself (the soldiers' drawn bodies): room again
    // once it has grown by a quarter, here rather than when the fight retags something.
    if (objects_.size() > tag_room_for_ + tag_room_for_ / 4 + 64) reserve_tag_lists();
}

void Scene::restart(Component& c) {
    c.started_ = false;
    if (c.live_ && !c.start_queued_) {
        c.start_queued_ = true;
        pending_start_.push_back(c.id());
    }
}

void Scene::reserve_tag_lists() {
    tag_room_for_ = objects_.size();
    for (auto& [tag, list] : tags_) list.reserve(list.size() + list.size() / 4 + 64);
}

// One per-frame call on every live, started component in update order, except those whose
// class leaves that call to the base: the first call tells, and the list entry remembers it.
// Components made live during the walk wait for the next one.
template <class F>
void Scene::walk_live(uint8_t idle_bit, const char* what, F&& call) {
    size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        if (live_[i].skip & idle_bit) continue;
        Component* c = live_[i].c;
        if (!c || !c->live_ || !c->started_) continue;
        guarded(c, what, [&] { call(*c); });
        // Still in its place (the call may have taken it out of the list) and idle: skip it.
        if (live_[i].c == c && (c->idle_ & idle_bit)) live_[i].skip |= idle_bit;
    }
}

void Scene::update() {
    walk_live(Component::k_idle_update, "update", [](Component& c) { c.update(); });
    if (live_dirty_) {
        size_t w = 0;
        for (Live& l : live_)
            if (l.c) {
                l.c->live_index_ = w;
                live_[w++] = l;
            }
        live_.resize(w);
        live_dirty_ = false;
    }
}

void Scene::gui(Gui& g) {
    walk_live(Component::k_idle_gui, "on_gui", [&g](Component& c) { c.on_gui(g); });
}

void Scene::fixed_update() {
    walk_live(Component::k_idle_fixed_update, "fixed_update", [](Component& c) { c.fixed_update(); });
}

void Scene::start_sequence(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    if (ending_ || !running_ || !owner.game_object().active_in_hierarchy()) {
        // Like a designer expects: an inactive object runs no sequences.
        log_warn("sequence not started: " + owner.game_object().path() + " is inactive");
        h.destroy();
        return;
    }
    sequences_.push_back({owner.id(), h, false});
    size_t idx = sequences_.size() - 1;
    bool outer = resuming_;
    resuming_ = true;
    try {
        h.resume();
    } catch (...) {
    }
    resuming_ = outer;
    Running& r = sequences_[idx];
    if (r.handle.done()) {
        if (r.handle.promise().error) {
            try {
                std::rethrow_exception(r.handle.promise().error);
            } catch (const std::exception& e) {
                report_error(resolve_component(r.owner), "sequence", e);
            }
        }
        r.dead = true;
    }
    if (!resuming_) {
        // Not inside the resume loop: sweep now.
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                        [](Running& s) {
                                            if (s.dead) s.handle.destroy();
                                            return s.dead;
                                        }),
                         sequences_.end());
    }
}

void Scene::stop_sequences_of(const Component& owner) {
    for (auto& s : sequences_)
        if (s.owner == owner.id()) s.dead = true;
    if (!resuming_) {
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                        [](Running& s) {
                                            if (s.dead) s.handle.destroy();
                                            return s.dead;
                                        }),
                         sequences_.end());
    }
}

size_t Scene::running_sequences() const {
    size_t n = 0;
    for (auto& s : sequences_)
        if (!s.dead) ++n;
    return n;
}

void Scene::resume_sequences() {
    const double now = Time::time();
    const double real_now = Time::unscaled_time();
    const uint64_t frame = Time::frame_count();
    constexpr double eps = 1e-6;
    bool outer = resuming_;
    resuming_ = true;
    size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        if (sequences_[i].dead) continue;
        Sequence::Handle h = sequences_[i].handle;
        auto& p = h.promise();
        bool due = frame >= p.wake_frame &&
                   (p.wake_real_time >= 0 ? real_now + eps >= p.wake_real_time : now + eps >= p.wake_time);
        if (!due) continue;
        p.wake_real_time = -1;
        h.resume();
        if (h.done()) {
            if (p.error) {
                try {
                    std::rethrow_exception(p.error);
                } catch (const std::exception& e) {
                    report_error(resolve_component(sequences_[i].owner), "sequence", e);
                }
            }
            sequences_[i].dead = true;
        }
    }
    resuming_ = outer;
    if (!resuming_) {
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                        [](Running& s) {
                                            if (s.dead) s.handle.destroy();
                                            return s.dead;
                                        }),
                         sequences_.end());
    }
}

void Scene::flush_destroys() {
    if (!timed_destroy_.empty()) {
        double now = Time::time();
        for (auto& t : timed_destroy_)
            if (t.at <= now + 1e-6)
                if (GameObject* o = t.obj.get()) destroy(*o);
        timed_destroy_.erase(std::remove_if(timed_destroy_.begin(), timed_destroy_.end(),
                                            [now](const Timed& t) { return t.at <= now + 1e-6 || !t.obj.get(); }),
                             timed_destroy_.end());
    }
    // Destroying can queue further destroys (on_destroy handlers); loop until quiet.
    // Read by index and cut once at the end, like the starts above.
    if (!destroying_now_) {
        destroying_now_ = true;
        size_t done = 0;
        for (int round = 0; round < 16 && done < pending_destroy_.size(); ++round)
            for (const size_t end = pending_destroy_.size(); done < std::min(end, pending_destroy_.size()); ++done)
                if (GameObject* o = pending_destroy_[done].get()) destroy_now(*o);
        pending_destroy_.erase(pending_destroy_.begin(),
                               pending_destroy_.begin() + static_cast<std::ptrdiff_t>(std::min(done, pending_destroy_.size())));
        destroying_now_ = false;
    }
    if (destroyed_slots_ > 64 && destroyed_slots_ * 2 > objects_.size()) {
        size_t w = 0;
        for (auto& o : objects_)
            if (o) {
                o->slot_ = w;
                objects_[w++] = std::move(o);
            }
        objects_.resize(w);
        destroyed_slots_ = 0;
    }
}

void Scene::destroy_now(GameObject& o) {
    if (running_ && o.active_in_hierarchy()) deactivate_tree(o);
    // Children first, so that a parent's on_destroy still sees a consistent tree above it.
    {
        ScratchStretch<ObjectRef> kids(scratch_objects_, o.children_, [](GameObject* c) { return ObjectRef(c); });
        for (size_t k = kids.begin(); k < kids.end(); ++k)
            if (GameObject* ch = kids[k].get()) destroy_now(*ch);
    }
    for (auto& c : o.components_) {
        stop_sequences_of(*c);
        if (c->awoken_) guarded(c.get(), "on_destroy", [&] { c->on_destroy(); });
    }
    unindex_name(o);
    unindex_tag(o);
    o.note_change();  // readers find the object gone
    auto& siblings = o.parent_ ? o.parent_->children_ : roots_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &o), siblings.end());
    note_hierarchy_change();
    size_t slot = o.slot_;
    objects_[slot].reset();
    ++destroyed_slots_;
}

void Scene::end() {
    if (ending_) return;
    ending_ = true;
    if (running_) {
        std::vector<ObjectRef> roots(roots_.begin(), roots_.end());
        for (ObjectRef& r : roots)
            if (GameObject* o = r.get(); o && o->active_self_) deactivate_tree(*o);
    }
    for (auto& s : sequences_) s.handle.destroy();
    sequences_.clear();
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_)
            if (c->awoken_) guarded(c.get(), "on_destroy", [&] { c->on_destroy(); });
    }
    running_ = false;
    names_.clear();
    tags_.clear();
    roots_.clear();
    live_.clear();
    live_count_ = 0;
    pending_start_.clear();
    pending_destroy_.clear();
    objects_.clear();
}

}  // namespace rb
