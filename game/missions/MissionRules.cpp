/*
 * Reads the mission rules file into a table that maps an object's tag to its steps. Loading goes
 * from document to rule to step, and each reader adds faults to one shared list and goes on where
 * it can, so a single pass can report many. A table comes back only if no fault was added. Lookups
 * use an index of positions in the rule list, built by load and set_current, so changing the list
 * afterwards calls for a new index. The run's table is a single shared object behind current and
 * set_current.
 */
#include "game/missions/MissionRules.h"

#include <charconv>
#include <sstream>

#include "engine/core/Reflect.h"
#include "engine/scene/ContentYaml.h"

namespace game {

namespace {

// Ties a step's spelling to its kind and argument count. read_step takes the expected form from
// here, so parsing another plain step needs only a Kind and a row.
struct StepWord {
    const char* word;
    MissionStep::Kind kind;
    int args;  // 0, 1 (a name) or 2 (a name and a child number)
};

constexpr StepWord k_words[] = {
    {"show", MissionStep::show, 2},        {"hide", MissionStep::hide, 2},
    {"animate", MissionStep::animate, 1},  {"sound", MissionStep::sound, 1},
    {"consume", MissionStep::consume, 0},  {"complete", MissionStep::complete, 0},
    {"start", MissionStep::start, 1},      {"hide_buttons", MissionStep::hide_buttons, 0},
    {"show_uploading", MissionStep::show_uploading, 0}, {"shake", MissionStep::shake, 0},
    {"follow", MissionStep::follow, 0},     {"explode", MissionStep::explode, 2},
};

// Splits on white space, so names in steps cannot contain spaces: "show My Door 0" has four words
// and is refused.
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// A timed ending of tankTrigger, by its operation name.
bool is_sequence(const std::string& name) {
    // The registry is asked instead of a list kept here. If tankTrigger is not registered, each
    // start step is refused, so registration has to come before loading.
    const rb::ClassInfo* c = rb::ClassRegistry::find("tankTrigger");
    const rb::OpInfo* op = c ? c->find_op(name) : nullptr;
    return op && op->sequence;
}

MissionRules& current_rules() {
    static MissionRules r;
    return r;
}

}  // namespace

// The pointer leads into `rules` and is good only while that list is unchanged; for the run's
// table, until the next set_current.
const MissionRule* MissionRules::find(std::string_view tag) const {
    auto it = by_tag_.find(std::string(tag));
    return it == by_tag_.end() ? nullptr : &rules[it->second];
}

void MissionRules::index() {
    by_tag_.clear();
    // emplace keeps the first entry for a tag, so the earlier of two rules wins. load refuses such
    // a file, but set_current takes any table.
    for (size_t k = 0; k < rules.size(); ++k) by_tag_.emplace(rules[k].tag, k);
}

namespace {

// One step of a rule, such as "show NAME 0"; a fault goes to `errors` and gives no step.
std::optional<MissionStep> read_step(const std::string& file, const YAML::Node& s, std::vector<rb::LoadError>& errors) {
    namespace y = rb::yaml;
    std::string text;
    if (!y::scalar_text(s, text)) {
        errors.push_back(y::error_at(file, s, "a step is a text such as \"show NAME 0\""));
        return std::nullopt;
    }
    const auto w = words_of(text);
    const StepWord* sw = nullptr;
    for (const StepWord& c : k_words)
        if (!w.empty() && w[0] == c.word) sw = &c;
    if (!sw) {
        // An empty text has no words, so the text itself is quoted in place of w[0].
        errors.push_back(y::error_at(file, s, "unknown step \"" + (w.empty() ? text : w[0]) + "\""));
        return std::nullopt;
    }
    // explode takes the seconds of its delay as an optional third word.
    const bool timed = sw->kind == MissionStep::explode && w.size() == 4;
    // The count includes the step word: "show NAME 0" is 3 words for 2 arguments. Past this test,
    // w[1] and w[2] exist wherever args calls for them.
    if (static_cast<int>(w.size()) != sw->args + 1 && !timed) {
        const char* form = sw->kind == MissionStep::explode ? " NAME CHILD [SECONDS]"
                           : sw->args == 2                  ? " NAME CHILD"
                           : sw->args == 1                  ? " NAME"
                                                            : "";
        errors.push_back(y::error_at(file, s, std::string("expected \"") + sw->word + form + "\""));
        return std::nullopt;
    }
    MissionStep step;
    step.kind = sw->kind;
    // Marks count lines and columns from 0, while error messages count from 1.
    step.line = s.Mark().line + 1;
    step.column = s.Mark().column + 1;
    if (sw->args >= 1) step.name = w[1];
    if (sw->args == 2) {
        const std::string& n = w[2];
        auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), step.child);
        // from_chars stops at the first character it cannot use, so the end test refuses "2x". A
        // minus sign fails outright because child is unsigned.
        if (ec != std::errc() || end != n.data() + n.size() || step.child > 1000) {
            errors.push_back(y::error_at(file, s, "child: expected a number from 0 to 1000, got \"" + n + "\""));
            return std::nullopt;
        }
    }
    if (timed) {
        const std::string& n = w[3];
        auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), step.seconds);
        // The range is written as a negated whole so that "nan", which from_chars accepts, is
        // refused: comparisons with it are false.
        if (ec != std::errc() || end != n.data() + n.size() || !(step.seconds >= 0 && step.seconds <= 60)) {
            errors.push_back(y::error_at(file, s, "seconds: expected a number from 0 to 60, got \"" + n + "\""));
            return std::nullopt;
        }
    }
    if (step.kind == MissionStep::start && !is_sequence(step.name)) {
        errors.push_back(y::error_at(file, s, "\"" + step.name + "\" is no timed sequence of tankTrigger"));
        return std::nullopt;
    }
    return step;
}

// One entry of rules: {tag:, do: [steps]}; `earlier` are the rules read before it (a tag has
// one rule). A rule whose tag or step list is unusable gives none; a faulty step is left out
// after its error.
std::optional<MissionRule> read_rule(const std::string& file, const YAML::Node& r, const std::vector<MissionRule>& earlier,
                                     std::vector<rb::LoadError>& errors) {
    namespace y = rb::yaml;
    MissionRule rule;
    rule.line = r.Mark().line + 1;
    rule.column = r.Mark().column + 1;
    if (!r.IsMap()) {
        errors.push_back(y::error_at(file, r, "a rule is a map {tag:, do: [steps]}"));
        return std::nullopt;
    }
    YAML::Node steps;
    for (auto kv : r) {
        const std::string k = y::key_of(kv.first);
        if (k == "tag") {
            if (!y::scalar_text(kv.second, rule.tag) || rule.tag.empty())
                errors.push_back(y::error_at(file, kv.second, "tag: expected a text"));
        } else if (k == "do") {
            steps = kv.second;
        } else {
            errors.push_back(y::error_at(file, kv.first, "unknown rule key \"" + k + "\" (tag:, do:)"));
        }
    }
    if (rule.tag.empty()) {
        errors.push_back(y::error_at(file, r, "a rule without a tag"));
        return std::nullopt;
    }
    // A repeated tag does not stop the reading, so faults in the second rule's steps are reported
    // too.
    for (const MissionRule& o : earlier)
        if (o.tag == rule.tag)
            errors.push_back(y::error_at(file, r, "a second rule for tag \"" + rule.tag + "\" (the first is at line " +
                                                      std::to_string(o.line) + ")"));
    if (!steps || !steps.IsSequence()) {
        errors.push_back(y::error_at(file, steps ? steps : r, "do: expected a list of steps"));
        return std::nullopt;
    }
    for (auto s : steps)
        if (auto step = read_step(file, s, errors)) rule.steps.push_back(std::move(*step));
    return rule;
}

}  // namespace

std::optional<MissionRules> MissionRules::load(const std::filesystem::path& path, std::vector<rb::LoadError>& errors) {
    namespace y = rb::yaml;
    // The caller's list may already hold errors, so success is judged by whether it grew, not by
    // whether it is empty.
    const size_t before = errors.size();
    const std::string file = path.lexically_normal().string();
    auto doc = y::load_file(path, file, errors);
    if (!doc || !y::check_format(*doc, file, errors)) return std::nullopt;
    MissionRules out;
    out.file = file;
    YAML::Node list;
    for (auto kv : *doc) {
        const std::string k = y::key_of(kv.first);
        if (k == "format") continue;
        if (k == "rules") list = kv.second;
        else errors.push_back(y::error_at(file, kv.first, "unknown key \"" + k + "\" (a rules file has format: and rules:)"));
    }
    if (!list || !list.IsSequence()) {
        // There may be no rules node to point at, so the error is placed at the start of the file.
        errors.push_back({file, 1, 1, "rules: expected a list of {tag:, do: [steps]}"});
        return std::nullopt;
    }
    // out.rules grows as the loop runs and is passed along as the rules read so far, which is how
    // read_rule notices a repeated tag.
    for (auto r : list)
        if (auto rule = read_rule(file, r, out.rules, errors)) out.rules.push_back(std::move(*rule));
    if (errors.size() != before) return std::nullopt;
    out.index();
    return out;
}

const MissionRules& MissionRules::current() { return current_rules(); }

// Indexing here lets a table built by hand work as well as a loaded one. The index holds
// positions, not pointers, so it survives the move.
void MissionRules::set_current(MissionRules rules) {
    rules.index();
    current_rules() = std::move(rules);
}

}  // namespace game
