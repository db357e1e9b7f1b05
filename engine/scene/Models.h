// Models from data: content/models/NAME.yaml is a list of parts (the shapes of
// engine/art/Shapes.h, or other models), merged into one mesh with a colour per part. A scene
// or prefab object shows one with `mesh: {model: NAME}`; every object showing it shares the
// one mesh.
//
//   format: 1
//   parts:
//     - {shape: rounded_box, size: [0.5, 0.6, 0.3], radius: 0.06, segments: 2, color: olive}
//     - {shape: cylinder, radius: 0.03, height: 0.6, segments: 6, color: gunmetal,
//        position: [0, 0.1, 0.4], rotation: [90, 0, 0]}
//     - {shape: extrude, outline: [[0, 0], [0.2, 0], [0.1, 0.2]], depth: 0.05, color: [1, 0, 0]}
//     - {shape: lathe, profile: [[0, 0], [0.1, 0], [0.05, 0.2], [0, 0.2]], segments: 8}
//     - {model: Helmet, position: [0, 1.7, 0]}        # another model's parts, placed as one
//
// Colours are the palette's names (content/palette.yaml, one palette for everything drawn),
// [r, g, b] or "#rrggbb". Faults are reported as file:line:column like the scene files'.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/SceneFile.h"

namespace rb {

// Detail levels, for drawing a model farther off with fewer triangles from the same parts:
//   0  the model as written;
//   1  curves turned in fewer segments (cylinders, cones and lathes at most 8 round, spheres,
//      capsules and rounded boxes one segment a quarter), boxes rounded or bevelled by less
//      than 2 cm plain, parts under 2.5 cm every way left out;
//   2  at most 6 round, boxes rounded by less than 6 cm plain, parts smaller than a 6 cm cube
//      and nowhere longer than 10 cm left out (eyes, ears, buttons, buckles; not a barrel);
//   3  for a body a few tens of pixels tall: at most 4 round, every box plain, parts smaller
//      than a 10 cm cube and nowhere longer than 20 cm left out (pouches, hands, a pistol).
// Level 3 makes a box plain at the rounded box's volume (each side a little shorter), so that a
// limb does not read fatter; the finer levels drop only roundings too small to matter.
// A part's size is the box round its corners in the model's space, each side at least 1 cm.
constexpr int k_model_details = 4;

// The model NAME of a content root at a detail level, built on first use and kept for the
// run. Null (with the reasons added to `errors`, on every call) when it cannot be built.
std::shared_ptr<const ModelMesh> load_model(const ContentRoot& root, const std::string& name,
                                            std::vector<LoadError>& errors, int detail = 0);

// The same, from a model's text (tests, tools); `label` names it in errors. Not kept.
std::shared_ptr<const ModelMesh> build_model(const ContentRoot& root, const std::string& text, const std::string& label,
                                             std::vector<LoadError>& errors, int detail = 0);

// Every model file of the content root (for --check-content): the errors of all of them.
std::vector<std::string> model_names(const ContentRoot& root);

// The content folder that components building models at run time read from (set by the
// program at start), and a model of it by name: null when none is set, the folder has no such
// model, or it cannot be built (its faults logged once). An empty path sets none.
void set_model_content(const std::filesystem::path& dir);
std::shared_ptr<const ModelMesh> find_model(const std::string& name, int detail = 0);

// A colour of the content root's palette; false when it has no such name.
bool palette_color(const ContentRoot& root, const std::string& name, Color& out);

}  // namespace rb
