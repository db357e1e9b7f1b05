// Where content files live, and how a fault in one is reported.
#pragma once

#include <filesystem>
#include <string>

namespace rb {

struct LoadError {
    std::string file;
    int line = 0;    // 1-based; 0 when the fault has no place in the file
    int column = 0;
    std::string message;
    std::string str() const;  // "file:line:column: message"
};

// Where scene, prefab and settings files live.
class ContentRoot {
public:
    explicit ContentRoot(std::filesystem::path dir) : dir_(std::move(dir)) {}
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path scene_file(const std::string& scene) const { return dir_ / "scenes" / (scene + ".yaml"); }
    std::filesystem::path prefab_file(const std::string& prefab) const { return dir_ / "prefabs" / (prefab + ".yaml"); }
    std::filesystem::path level_file(const std::string& level) const { return dir_ / "levels" / (level + ".yaml"); }
    std::filesystem::path settings_file() const { return dir_ / "settings.yaml"; }

private:
    std::filesystem::path dir_;
};

}  // namespace rb
