// The build's scenes by number: their place in the scene list of content/settings.yaml
// (0 is the scene the program starts with).
#pragma once

namespace rb {

// Switches to scene number `index` at the end of the frame (Engine::request_scene). A
// number outside the list is logged as an error and nothing changes; returns whether the
// switch was requested.
bool request_build_scene(int index);

}  // namespace rb
