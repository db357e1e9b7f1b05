// The rig file's parsed form, shared by its reader (Rig.cpp) and the kit (TouchInput.cpp).
// The format is described at the top of content/rig.yaml.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ContentRoot.h"
#include "kits/touch/TouchInput.h"

namespace rb {

struct RigAxis {
    std::vector<std::string> negative, positive;  // digital: -1 / +1 while held, smoothed
    std::vector<std::string> analog;              // passed through (mouse motion included)
    float sensitivity = 3;  // units per second towards a held direction
    float gravity = 3;      // units per second back to 0 once let go
    float dead = 0.001f;    // analog values below this read 0
    float scale = 1;        // multiplies analog values (mouse pixels to look units)
    bool snap = true;       // reversing jumps to 0 first instead of ramping through it
    bool invert = false;    // flips every device source of the axis (e.g. an inverted look)
};

template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

struct Rig {
    NameMap<RigAxis> axes;
    NameMap<std::vector<std::string>> buttons;
    NameMap<std::vector<std::string>> keys;  // extra device controls for a key
    std::vector<TouchControl> touch;
};

enum class DeviceKind { unknown, digital, analog, delta };
// What a device control name (see TouchInput::feed_device) stands for.
DeviceKind device_kind(std::string_view control);

// Reads one rig file over `rig`: every name it lists replaces that name's binding, and a
// touch: section replaces the on-screen controls. Returns false, with `rig` unchanged, on any
// error. A missing file is an error unless `optional`.
bool read_rig_file(const std::string& path, Rig& rig, std::vector<LoadError>& errors, bool optional = false);
bool read_rig_text(const std::string& text, const std::string& file, Rig& rig, std::vector<LoadError>& errors);

}  // namespace rb
