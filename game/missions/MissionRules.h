// The mission rules (content/missions/rules.yaml): for each tag of a mission object, the
// steps the player's tankTrigger runs, in order, when the player touches an object so
// tagged. The file's header lists the steps. The table of the run is loaded once at start
// (Program) and read by every tankTrigger; the content checker loads its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/ContentRoot.h"

namespace game {

struct MissionStep {
    enum Kind { show, hide, animate, sound, consume, complete, start, hide_buttons, show_uploading, shake, follow, explode };
    Kind kind = consume;
    std::string name;  // the named object, the sound clip or the sequence
    size_t child = 0;  // show, hide, explode
    float seconds = 0; // explode: how long after the touch
    int line = 0, column = 0;
};

struct MissionRule {
    std::string tag;
    std::vector<MissionStep> steps;
    int line = 0, column = 0;
};

class MissionRules {
public:
    std::string file;
    std::vector<MissionRule> rules;  // in file order

    const MissionRule* find(std::string_view tag) const;

    // Reads and checks a rules file; every fault goes to `errors` as file:line:column, and
    // a file with any fault gives no table.
    static std::optional<MissionRules> load(const std::filesystem::path& path, std::vector<rb::LoadError>& errors);
    static std::filesystem::path file_of(const rb::ContentRoot& root) { return root.dir() / "missions" / "rules.yaml"; }

    // The run's table (empty until set: no tag has a rule).
    static const MissionRules& current();
    static void set_current(MissionRules rules);

private:
    std::unordered_map<std::string, size_t> by_tag_;
    void index();
};

}  // namespace game
