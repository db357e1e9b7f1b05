// Scene files: YAML scenes and prefabs under the content folder.
//
//   format: 1
//   render: {sky_top: [0.4, 0.6, 0.9], sky_bottom: [0.8, 0.85, 0.9], ambient: [0.3, 0.3, 0.35]}
//     (also fog: true|false, fog_color, fog_start, fog_end in metres, haze 0..1 (the horizon's
//     glow toward the sun), sun_size (the sun disc's radius in degrees, 0 for none))
//   objects:
//     - name: Canvas
//       children:
//         - name: PlayButton
//           rect: {anchor: [0.5, 0.5], position: [0, -40], size: [220, 60]}
//           components:
//             - {class: Text, text: "PLAY"}
//             - class: Button
//               on_click: ["/Menu#Main_Menu.play"]          # or {target:, class:, op:, arg:}
//     - prefab: Enemy                                      # content/prefabs/Enemy.yaml
//       name: Enemy1
//       position: [3, 0, 8]
//     - {include: Level01, name: Level1}                   # content/levels/Level01.yaml
//
// A level file has the form of a prefab (format: and one object:); `include:` places it the
// way `prefab:` places a prefab, and the object may override its keys the same way. A build
// may leave a named include out without reading it (IncludeChoice below).
//
// References name objects by path ("/Canvas/MM"), a component on one ("/Player#InputControl"),
// or, inside a prefab, an object of the prefab itself ("." is its root, "./Gun/Muzzle" below it).
// Every fault is reported as "file:line:column: what is wrong"; bad content never crashes.
//
// Inside: SceneParse.cpp reads the YAML into a checked description (SceneDesc.h), each
// field's value read by its kind's row in FieldKinds.cpp; SceneFile.cpp makes the objects;
// SceneWire.cpp sets the fields once every object exists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/scene/ContentRoot.h"

namespace rb {

struct SceneDesc;  // the parsed, checked tree (SceneDesc.h)

// Which level files a scene's include: lines build (true: build the level file named). A
// gameplay scene played needs only the level it switches on, while the content check and the
// level pictures look at every level. A level left out is neither read nor built: an empty,
// inactive object takes its place under the name its include: line gives, so that a list of
// level roots still resolves, and a reference below it resolves to nothing without an error.
// An include: line without a name: is always built. An empty choice builds every level.
using IncludeChoice = std::function<bool(const std::string& scene, const std::string& level_file)>;

// The choice the game's own loads use (the program's scene source and the loading screen);
// the game sets it once at start. Tools build every level.
void set_play_includes(IncludeChoice choice);
const IncludeChoice& play_includes();

// Builds a scene in steps, so that a loading screen can keep drawing while it works.
class SceneBuild {
public:
    // Parses and checks the file. Errors (syntax, unknown class, field or operation, a prefab
    // that is missing or includes itself, nesting too deep) are in errors() afterwards.
    SceneBuild(const ContentRoot& root, const std::string& scene_name, const IncludeChoice& includes = {});
    SceneBuild(const ContentRoot& root, const std::string& scene_name, const std::string& yaml_text,
               const std::string& file_label, const IncludeChoice& includes = {});
    ~SceneBuild();

    // Does up to `budget` units of work (one unit: one object made or one component wired).
    // Returns true when the scene is complete (or failed).
    bool step(size_t budget);
    bool done() const;
    float progress() const;  // 0..1
    const std::vector<LoadError>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }
    // The built scene, not yet begun; null when there were errors.
    std::unique_ptr<Scene> take();
    // Where an object of the built scene was written (its component of `component_class`, if
    // it has one written there): file, line and column, the message left empty. Valid while
    // the scene lives; {} for an object the build did not make.
    LoadError place_of(const GameObject& o, std::string_view component_class = {}) const;

private:
    void init(const ContentRoot& root, const std::string& scene_name, const std::string& text,
              const std::string& file_label, const IncludeChoice& includes);
    void init_unguarded(const ContentRoot& root, const std::string& scene_name, const std::string& text,
                        const std::string& file_label, const IncludeChoice& includes);
    bool step_unguarded(size_t budget);
    // Allocation failed: what was built is dropped and the build ends with that error.
    void out_of_memory(std::string label);
    std::unique_ptr<SceneDesc> desc_;
    std::unique_ptr<Scene> scene_;
    std::vector<LoadError> errors_;
    size_t cursor_ = 0;
    size_t total_ = 0;
};

// Loads a whole scene at once. Logs each error and returns null when there is one.
std::unique_ptr<Scene> load_scene(const ContentRoot& root, const std::string& scene_name,
                                  std::vector<LoadError>* errors = nullptr, const IncludeChoice& includes = {});

// Registers the engine's own components (widgets, camera, light). Safe to call again.
void register_engine_components();

}  // namespace rb
