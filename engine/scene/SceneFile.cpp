// The scene build: objects made from the parsed description (SceneParse.cpp), then wired
// (SceneWire.cpp), a budget of steps at a time.
#include "engine/scene/SceneFile.h"

#include <new>


#include "engine/core/Log.h"
#include "engine/core/FileRead.h"
#include "engine/core/Reflect.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Animator.h"
#include "engine/scene/Builtins.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/Terrain.h"
#include "engine/scene/SceneDesc.h"
#include "engine/scene/SceneWire.h"
#include "engine/scene/Showcase.h"
#include "engine/ui/Widgets.h"

namespace rb {

namespace {

// Lists the tree depth first, each object before its children, and queues its components for
// wiring in the same order. Root A with children B and C, where B has two components, gives order
// A, B, C and two wiring entries. The lists hold pointers into the description's vectors, so no
// object or component may be added to the tree afterwards.
void flatten(ObjectDesc& d, const ObjectDesc* parent, const ObjectDesc* base, SceneDesc& desc) {
    // A prefab root is its own base, and its descendants inherit it until a nested prefab root
    // takes over. Outside a prefab the base stays null.
    const ObjectDesc* own_base = d.prefab_root ? &d : base;
    d.base = own_base;
    d.parent = parent;
    desc.order.push_back(&d);
    for (auto& c : d.components) desc.wiring.emplace_back(&d, &c);
    for (auto& ch : d.children) flatten(ch, &d, own_base, desc);
}

}  // namespace

namespace {
IncludeChoice& play_choice() {
    static IncludeChoice* c = new IncludeChoice;  // never destroyed: loads may run at exit
    return *c;
}
}  // namespace

void set_play_includes(IncludeChoice choice) { play_choice() = std::move(choice); }
// The reference is to the one shared choice, so a later set_play_includes shows through it.
const IncludeChoice& play_includes() { return play_choice(); }

// When the file cannot be read, scene_ stays null: done() is true at once, take() gives null and
// the reason is in errors_. Such faults have no place in the text, hence line and column 0.
SceneBuild::SceneBuild(const ContentRoot& root, const std::string& scene_name, const IncludeChoice& includes) {
    auto path = root.scene_file(scene_name);
    std::string label = path.lexically_normal().string();
    FileRead f = read_file(path, k_max_content_file);
    if (f.status == ReadStatus::missing) {
        errors_.push_back({label, 0, 0, "no such scene (" + path.string() + ")"});
        return;
    }
    if (!f) {
        errors_.push_back({label, 0, 0, "cannot read the scene: it " + f.message});
        return;
    }
    init(root, scene_name, f.text, label, includes);
}

SceneBuild::SceneBuild(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                       const std::string& label, const IncludeChoice& includes) {
    init(root, scene_name, text, label, includes);
}

// The label comes by value because the name step() passes is stored in desc_, which is freed here.
void SceneBuild::out_of_memory(std::string label) {
    // What was built goes first, so that the error itself can be kept.
    scene_.reset();
    desc_.reset();
    cursor_ = total_ = 0;
    errors_.push_back({std::move(label), 0, 0, "out of memory while loading the scene"});
}

SceneBuild::~SceneBuild() = default;

void SceneBuild::init(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                      const std::string& label, const IncludeChoice& includes) {
    try {
        init_unguarded(root, scene_name, text, label, includes);
    } catch (const std::bad_alloc&) {
        out_of_memory(label);
    }
}

void SceneBuild::init_unguarded(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                                const std::string& label, const IncludeChoice& includes) {
    // Component descriptions point at ClassInfo entries, so the classes are registered before
    // parsing.
    register_engine_components();
    desc_ = std::make_unique<SceneDesc>();
    desc_->name = scene_name;
    // Captures copies, since desc_ outlives the constructor's arguments. With an empty choice
    // keep_include stays empty, which builds every level file.
    if (includes) desc_->keep_include = [includes, scene_name](const std::string& f) { return includes(scene_name, f); };
    if (!parse_scene(root, text, desc_->intern(label), *desc_, errors_)) return;
    // Build even after faults in the parse (what was wrong is left out), so that one pass
    // reports bad references too; take() still refuses a scene with any error.
    for (auto& r : desc_->roots) flatten(r, nullptr, nullptr, *desc_);
    // One step per object and one per component: 3 objects with 4 components make 7 steps, cursor
    // 0 to 2 creating and 3 to 6 wiring.
    total_ = desc_->order.size() + desc_->wiring.size();
    scene_ = std::make_unique<Scene>(scene_name);
    scene_->set_source_file(label);
    scene_->render = desc_->render;
}

bool SceneBuild::done() const { return !scene_ || cursor_ >= total_; }

// A failed build also reads 1, so this tells that work has ended, not that it succeeded.
float SceneBuild::progress() const {
    if (done()) return 1.0f;
    return total_ ? static_cast<float>(cursor_) / static_cast<float>(total_) : 1.0f;
}

bool SceneBuild::step(size_t budget) {
    if (done()) return true;
    try {
        return step_unguarded(budget);
    } catch (const YAML::Exception& e) {
        // yaml-cpp counts lines and columns from zero, the error list from one.
        errors_.push_back({desc_->files.empty() ? std::string() : desc_->files.front(), e.mark.line + 1,
                           e.mark.column + 1, e.msg});
        // The throwing step did not advance the cursor, so without this the next call would run it
        // again. The recorded error makes take() refuse the scene.
        cursor_ = total_;
        return true;
    } catch (const std::bad_alloc&) {
        out_of_memory(desc_->files.empty() ? std::string() : desc_->files.front());
        return true;
    }
}

// Does at most budget steps and resumes at cursor_ on the next call: with 7 steps in all, a budget
// of 5 returns false, and a second call finishes.
bool SceneBuild::step_unguarded(size_t budget) {
    SceneDesc& d = *desc_;
    const size_t n_objects = d.order.size();
    Wirer w(*scene_, errors_, &d.left_out);
    for (; budget > 0 && cursor_ < total_; --budget, ++cursor_) {
        if (cursor_ < n_objects) {
            ObjectDesc& od = *d.order[cursor_];
            // Pre-order: the parent was made before its children.
            GameObject* parent = od.parent ? od.parent->made : nullptr;
            GameObject& o = scene_->create_object(od.name, parent);
            o.set_tag(od.tag);
            o.set_active(od.active);
            o.transform().set_local_position(od.position);
            o.transform().set_local_euler_angles(od.rotation);
            o.transform().set_local_scale(od.scale);
            o.mesh = od.mesh;
            o.collider = od.collider;
            o.rect = od.rect;
            for (auto& cd : od.components) {
                auto c = cd.cls->make();
                // Set before attaching, so that the component joins its object already in the
                // state the file gives.
                c->set_enabled(cd.enabled);
                o.attach(std::move(c));
            }
            // Children look up their parent through this, and place_of() matches objects by it.
            od.made = &o;
            if (od.left_out) d.left_out.push_back(&o);
        } else {
            // Wiring starts only when every object exists, so a reference can name an object that
            // comes later in the file, and the left-out list is complete.
            auto [od, cd] = d.wiring[cursor_ - n_objects];
            w.wire_component(*od, *cd);
        }
    }
    return done();
}

// Hands over the scene once; a second call gives null because scene_ is then empty.
std::unique_ptr<Scene> SceneBuild::take() {
    if (!errors_.empty() || !scene_ || cursor_ < total_) return nullptr;
    return std::move(scene_);
}

// Compares addresses in desc_ alone, so it still works after take(). Without a matching component
// it gives the object's own place; with several of one class, the last one's.
LoadError SceneBuild::place_of(const GameObject& o, std::string_view component_class) const {
    if (!desc_) return {};
    for (const ObjectDesc* d : desc_->order) {
        if (d->made != &o) continue;
        Loc l = d->loc;
        for (const ComponentDesc& c : d->components)
            if (!component_class.empty() && c.cls && c.cls->name == component_class) l = c.loc;
        return {l.file ? *l.file : "", l.line, l.col, ""};
    }
    return {};
}

std::unique_ptr<Scene> load_scene(const ContentRoot& root, const std::string& scene_name,
                                  std::vector<LoadError>* errors, const IncludeChoice& includes) {
    SceneBuild b(root, scene_name, includes);
    while (!b.step(1 << 20)) {
    }
    if (!b.ok()) {
        for (auto& e : b.errors()) log_error(e.str());
        // Replaces the caller's list rather than adding to it, and leaves it untouched on success.
        if (errors) *errors = b.errors();
        return nullptr;
    }
    return b.take();
}

// Runs at the start of every build, so whatever is added here must bear being repeated.
void register_engine_components() {
    register_ui_components();
    ClassRegistry::add<Camera>("Camera");
    ClassRegistry::add<Light>("Light");
    ClassRegistry::add<Delay>("Delay");
    ClassRegistry::add<Counter>("Counter");
    ClassRegistry::add<Toggler>("Toggler");
    ClassRegistry::add<Terrain>("Terrain");
    ClassRegistry::add<TimeControl>("TimeControl");
    ClassRegistry::add<Animation>("Animation");
    ClassRegistry::add<Showcase>("Showcase");
    register_animation_components();
}

}  // namespace rb
