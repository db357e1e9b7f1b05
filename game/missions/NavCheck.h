// The content checker's look at each level's navigation: the mesh is built from the level's
// static colliders and the map's (as the game builds it when the level is on), and
//   - the player's spawn must be on it;
//   - every enemy and companion, every survival spawn point, every pickup, mission object
//     and extraction zone must be on it and reachable on foot from the spawn (a sniper only
//     on it: a tower's post is reached by placing it there);
//   - every cover point must be on it.
// Findings are warnings of category "nav", each naming the object at its place in the file.
#pragma once

#include <memory>

#include "engine/nav/NavMesh.h"
#include "game/missions/MissionCheck.h"

namespace game {

// The navigation mesh of a level as the game builds it when the level is on (the level's and
// the map's static colliders), from a scene that is not running; null when nothing is walkable
// (the reason in *error).
std::unique_ptr<rb::NavMesh> level_nav_mesh(const rb::Scene& scene, const rb::GameObject& level,
                                            std::string* error = nullptr);

void check_navigation(const rb::Scene& scene, const PlaceOf& place, MissionFindings& out);

}  // namespace game
