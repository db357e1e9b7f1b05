// `ridgeback --map LEVEL FILE.png`: a level seen from above, for designers and the docs. The
// level's scene is built (not played) and drawn by a small CPU rasteriser: the map's ground
// and walls and the level's structures by height, trigger zones outlined (extraction zones
// green, mission objects orange), the player's spawn as a white arrow, enemies red (the groups
// released later darker), the companion blue, and the objective steps numbered in order: the
// enemy groups, then the mission objects in the order of the mission rules, then the
// extraction zone.
#pragma once

#include <string>

#include "app/Program.h"

namespace rb {

// LEVEL: a level number (1 to 21), "LevelNN" or "Survival". Returns the exit status; the
// reason for a failure goes to stderr.
int run_map(const Options& o, const std::string& level, const std::string& file);

}  // namespace rb
