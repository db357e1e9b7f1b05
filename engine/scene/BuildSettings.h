// The build settings (content/settings.yaml): the scene list and free-form string settings.
//
//   format: 1
//   scenes: [MainMenu, GamePlay, GamePlay2]   # the first is the one the program starts with
//   links: {rate: "https://..."}              # read as "links.rate"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/ContentRoot.h"

namespace rb {

struct BuildSettings {
    std::vector<std::string> scenes;  // the first is the one the program starts with
    std::vector<std::pair<std::string, std::string>> values;  // "section.key" -> text
    std::string get(std::string_view key, std::string_view def = {}) const;
};

// Null after a fault, each one in errors.
std::optional<BuildSettings> load_build_settings(const ContentRoot& root, std::vector<LoadError>& errors);

}  // namespace rb
