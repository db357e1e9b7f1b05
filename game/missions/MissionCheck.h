// The content checker's look at the levels of a built scene against the mission rules:
//   - every mission object (a trigger with a tag no other component answers) has a rule;
//   - every object a placed rule shows, hides or animates is in that level (or shared by the
//     map) under the rule's name, with the child the rule numbers;
//   - what a placed rule needs of the player's tankTrigger is set (robart, GameplayButtons,
//     uploading, flying) and the camera it shakes exists;
//   - every level can be completed: its enemy groups hold the kills its objective step needs,
//     and something completes it afterwards (its own kill step, an extraction zone, a rule);
// and warns (category "shortcut") where something completes the level while its objective
// chain is still to be done: an extraction zone beside a mission chain that ends the level
// itself, or a zone that ends the level live before the objective step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/scene/ContentRoot.h"
#include "game/missions/MissionRules.h"

namespace game {

struct MissionFindings {
    std::vector<rb::LoadError> errors;
    std::vector<rb::LoadError> warnings;  // message starts with the category, "shortcut: "
};

// Where an object (or, with a class name, one of its components) was written.
using PlaceOf = std::function<rb::LoadError(const rb::GameObject& at, const std::string& component_class)>;

void check_missions(const rb::Scene& scene, const MissionRules& rules, const PlaceOf& place, MissionFindings& out);

}  // namespace game
