/*
 * Checks every level of a built scene against the mission rules and writes errors and warnings to
 * the caller's findings. One walk over the scene gathers the levels and the first tankTrigger;
 * only then is each level checked, because a name lookup has to know which objects belong to other
 * levels. Checking a level compares the steps of each placed rule with the objects present and
 * collects whatever can end the level. From that list and the count of enemies it decides whether
 * the level can be completed, and whether it can be cut short.
 */
#include "game/missions/MissionCheck.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/TriggerRelay.h"
#include "engine/scene/Animation.h"
#include "game/level/LevelHandler.h"
#include "game/missions/shakecamera.h"
#include "game/missions/tankTrigger.h"
#include "game/player/CharacterDeath.h"
#include "game/player/InputControl.h"
#include "kits/shooter/NpcAI.h"

namespace game {

namespace {

using rb::GameObject;

// kills_reach_objective counts in steps of this size, so it has to agree with the number of kills
// that releases a group in play.
constexpr int32_t k_pack_size = 5;

// Appends o and then its descendants, each parent before its children. The list is not cleared
// first, so callers pass an empty one.
void subtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (GameObject* c : o.children()) subtree(*c, out);
}

// Walks up the parents starting from o itself, so a root counts as inside itself.
bool inside(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

std::string where(const MissionRules& rules, const MissionRule& r) {
    return "rule \"" + r.tag + "\" (" + rules.file + ":" + std::to_string(r.line) + ")";
}

// True when the steps complete the level, at once through a complete step or later through one of
// the four timed sequences named here. A sequence that ends the level but is absent from this list
// would not count as an ending, and its level could be reported as impossible to complete.
bool ends_level(const MissionRule& r) {
    for (const MissionStep& s : r.steps) {
        if (s.kind == MissionStep::complete) return true;
        if (s.kind == MissionStep::start &&
            (s.name == "lastcam" || s.name == "lastlevel21ok" || s.name == "delayLevelComplete_missions" ||
             s.name == "delayLevelComplete_last"))
            return true;
    }
    return false;
}

// One enter target with this operation is enough; which object the target names is not looked at.
bool relays_level_complete(const GameObject& o) {
    auto* relay = o.get_component<rb::TriggerRelay>();
    if (!relay) return false;
    for (const rb::EventTarget& t : relay->on_enter.targets())
        if (t.op == "show_levelComplete") return true;
    return false;
}

// The trigger box of an object in world space (the scale of the object and its parents
// applied to the collider's size), for overlap tests.
struct Box {
    rb::Vec3 lo, hi;
};
// Fills b only when it returns true; an object without a trigger collider gives false and leaves b
// untouched.
bool trigger_box(const GameObject& o, Box& b) {
    if (!o.collider || !o.collider->trigger) return false;
    const rb::Vec3 s = o.transform().lossy_scale();
    const rb::Vec3 c = o.transform().transform_point(o.collider->center);
    // The absolute value keeps lo below hi under a mirrored parent: size 2 with scale -3 gives a
    // half extent of 3, not -3.
    rb::Vec3 half{std::abs(o.collider->size.x * s.x) / 2, std::abs(o.collider->size.y * s.y) / 2,
                  std::abs(o.collider->size.z * s.z) / 2};
    if (o.collider->shape == rb::ColliderShape::sphere) half = {o.collider->radius, o.collider->radius, o.collider->radius};
    b.lo = {c.x - half.x, c.y - half.y, c.z - half.z};
    b.hi = {c.x + half.x, c.y + half.y, c.z + half.z};
    return true;
}
// The comparisons are inclusive, so boxes that only share a face count as overlapping.
bool overlap(const Box& a, const Box& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
           b.lo.z <= a.hi.z;
}

// One level under check. The subtree is listed once here so that later lookups need not walk it
// again; the pointers belong to the scene.
struct Level {
    GameObject* root;
    LevelHandler* controller;
    std::vector<GameObject*> objects;
    std::string label;
};

// Keeps references to the caller's scene, rules, place function and findings, so it must not
// outlive them. check_missions builds one and runs it once within a single expression.
class Checker {
public:
    Checker(const rb::Scene& scene, const MissionRules& rules, const PlaceOf& place, MissionFindings& out)
        : scene_(scene), rules_(rules), place_(place), out_(out) {}

    void run() {
        // The list of levels must be complete before the first check: named() asks in_some_level
        // about all of them, and with a partial list an object of a later level would pass as one
        // shared by the map.
        scene_.for_each_object([&](GameObject& o) {
            if (!o.parent()) roots_.push_back(&o);
            if (auto* lh = o.get_component<LevelHandler>()) {
                Level l{&o, lh, {}, {}};
                subtree(o, l.objects);
                // A level number of 3 gives "level 3"; with 0 or less the object's name in quotes
                // is used instead.
                l.label = lh->level > 0 ? "level " + std::to_string(lh->level) : "\"" + o.name() + "\"";
                levels_.push_back(std::move(l));
            }
            // The first tankTrigger met serves all levels. If there is none, the steps that depend
            // on its fields are passed over.
            if (!trigger_ && o.get_component<tankTrigger>()) trigger_ = o.get_component<tankTrigger>();
        });
        for (Level& l : levels_) check(l);
    }

private:
    const rb::Scene& scene_;
    const MissionRules& rules_;
    const PlaceOf& place_;
    MissionFindings& out_;
    std::vector<GameObject*> roots_;
    std::vector<Level> levels_;
    tankTrigger* trigger_ = nullptr;
    // Field names need_field has already reported, so that an empty field gives one error per run,
    // not one for each rule or level that needs it.
    std::vector<std::string> reported_fields_;

    void error(const GameObject& at, const std::string& msg, const std::string& cls = {}) {
        rb::LoadError e = place_(at, cls);
        e.message = msg;
        out_.errors.push_back(std::move(e));
    }
    void warning(const GameObject& at, const std::string& msg) {
        rb::LoadError e = place_(at, {});
        e.message = "shortcut: " + msg;
        out_.warnings.push_back(std::move(e));
    }

    bool in_some_level(const GameObject& o) const {
        for (const Level& l : levels_)
            if (inside(o, *l.root)) return true;
        return false;
    }

    // The objects a rule of this level finds by `name`: the level's own, or the map's.
    std::vector<GameObject*> named(const Level& l, const std::string& name) const {
        std::vector<GameObject*> found;
        for (GameObject* o : l.objects)
            if (o->name() == name) found.push_back(o);
        // The level's own objects win. The map is searched only when the level has no match, and
        // objects of other levels are left out, so a name used in two levels resolves within each.
        if (!found.empty()) return found;
        scene_.for_each_object([&](GameObject& o) {
            if (o.name() == name && !in_some_level(o)) found.push_back(&o);
        });
        return found;
    }

    // Whatever passes these tests must have a rule, or check reports it. Objects with a
    // TriggerRelay and tags that InputControl answers are excluded because something else handles
    // them.
    static bool mission_object(const GameObject& o) {
        if (o.tag() == "Untagged" || o.tag() == "Player" || !o.collider || !o.collider->trigger) return false;
        if (o.get_component<rb::TriggerRelay>()) return false;
        return !InputControl::answers_tag(o.tag());
    }

    // The error is placed at the tankTrigger component, not at the mission object, and names the
    // first rule found to need the field.
    void need_field(const rb::ObjectRef& ref, const char* field, const Level& l, const MissionRule& r,
                    const std::string& what) {
        if (!trigger_) return;
        if (ref) return;
        const std::string key = field;
        if (std::find(reported_fields_.begin(), reported_fields_.end(), key) != reported_fields_.end()) return;
        reported_fields_.push_back(key);
        error(trigger_->game_object(),
              std::string("tankTrigger.") + field + " is empty, and " + where(rules_, r) + " placed in " + l.label +
                  " " + what,
              "tankTrigger");
    }

    // Looks at what each step relies on without running anything. Kinds that fall to default, such
    // as sound and consume, are not examined here.
    void check_rule(const Level& l, const GameObject& zone, const MissionRule& r) {
        for (const MissionStep& s : r.steps) {
            switch (s.kind) {
                case MissionStep::show:
                case MissionStep::hide:
                case MissionStep::animate:
                case MissionStep::explode: {
                    // An animate step carries no child number and plays child 0; the others use
                    // the rule's number. Child 2 needs an object with at least 3 children.
                    const size_t k = s.kind == MissionStep::animate ? 0 : s.child;
                    auto found = named(l, s.name);
                    if (found.empty()) {
                        error(zone, where(rules_, r) + " " +
                                        (s.kind == MissionStep::animate   ? "animates"
                                         : s.kind == MissionStep::explode ? "sets off a charge in"
                                         : s.kind == MissionStep::show    ? "shows"
                                                                          : "hides") +
                                        " \"" + s.name + "\", which is not in " + l.label);
                        break;
                    }
                    // Where several objects share the name, the first one found stands for them.
                    const GameObject& o = *found.front();
                    if (o.child_count() <= k) {
                        error(o, "\"" + s.name + "\" has no child " + std::to_string(k) + ", which " + where(rules_, r) +
                                     " switches");
                    } else if (s.kind == MissionStep::animate && !o.child(0).get_component<rb::Animation>()) {
                        error(o, "child 0 of \"" + s.name + "\" has no Animation, which " + where(rules_, r) + " plays");
                    }
                    break;
                }
                case MissionStep::hide_buttons:
                    if (trigger_) need_field(trigger_->GameplayButtons, "GameplayButtons", l, r, "hides the buttons");
                    break;
                case MissionStep::show_uploading:
                    if (trigger_) need_field(trigger_->uploading, "uploading", l, r, "shows the uploading notice");
                    break;
                case MissionStep::follow:
                    if (!trigger_) break;
                    need_field(trigger_->robart, "robart", l, r, "makes the companion follow the player");
                    // An empty robart is need_field's concern, so only a companion that is set is
                    // tested for its NpcAI.
                    if (GameObject* c = trigger_->robart.get(); c && !c->get_component<rb::NpcAI>())
                        error(*c, "the companion tankTrigger.robart has no NpcAI to follow the player with");
                    break;
                case MissionStep::shake: {
                    bool ok = false;
                    // One match with a shakecamera is enough. A missing object and an object
                    // without the component end in the same error.
                    for (GameObject* c : named(l, "camerashake")) ok |= c->get_component<shakecamera>() != nullptr;
                    if (!ok) error(zone, where(rules_, r) + " shakes \"camerashake\", which is not in " + l.label +
                                             " with a shakecamera");
                    break;
                }
                case MissionStep::start:
                    if (s.name == "delayLevelComplete_last" && trigger_)
                        need_field(trigger_->flying, "flying", l, r, "hides the flying object");
                    break;
                default: break;
            }
        }
    }

    // Whether the kills of the level's groups reach its objective step: each fifth kill
    // releases the next group while enemies remain to be killed. `why` says what stops it.
    bool kills_reach_objective(const Level& l, std::string& why) const {
        const LevelHandler& lh = *l.controller;
        // Survival gives no reason in `why`; check returns for such levels before it calls this.
        if (lh.survival) return false;
        auto reporting = [&](const GameObject& group) {
            // Only characters whose death is reported to the level are counted, since the others
            // do not advance its kills.
            int32_t n = 0;
            std::vector<GameObject*> all;
            subtree(const_cast<GameObject&>(group), all);
            for (GameObject* o : all)
                if (auto* d = o->get_component<CharacterDeath>(); d && d->reports_to_level) ++n;
            return n;
        };
        // `alive` carries enemies left over from earlier groups. With totalEnemies 10 and groups
        // of 7 and 3, the first leaves 2 alive and 5 to go; the second makes 5 alive, and `left`
        // reaches 0, so the result is true. With a second group of 2 there are only 4 alive, and
        // the chain stops.
        int32_t left = lh.totalEnemies, alive = 0;
        for (size_t g = 0; g < lh.EnemiesPack.size(); ++g) {
            const GameObject* group = lh.EnemiesPack[g].get();
            // An empty slot ends the chain, so groups listed after it do not count.
            if (!group) break;
            alive += reporting(*group);
            if (alive < k_pack_size) {
                why = "group " + std::to_string(g) + " leaves " + std::to_string(alive) +
                      " enemies to kill where the group's fifth kill is needed";
                return false;
            }
            alive -= k_pack_size;
            left -= k_pack_size;
            // `left` may drop below zero when the total is no multiple of five: 8 becomes 3, then
            // -2, which counts as reached.
            if (left <= 0) return true;
        }
        why = "its " + std::to_string(lh.EnemiesPack.size()) + " enemy groups release " +
              std::to_string(k_pack_size * lh.EnemiesPack.size()) + " kills, the objective step needs " +
              std::to_string(lh.totalEnemies);
        return false;
    }

    void check(const Level& l) {
        const LevelHandler& lh = *l.controller;
        const GameObject* next = nullptr;  // the objective's next part, off until the kill step
        // `next` stays null without an objective, or with one that has no child. The tests below
        // then treat each ender as live from the start.
        if (GameObject* obj = lh.objective.get()) {
            if (!inside(*obj, *l.root))
                error(*l.root, "LevelHandler.objective " + obj->path() + " is outside " + l.label, "LevelHandler");
            if (obj->child_count() == 0)
                error(*obj, "the objective " + obj->path() + " of " + l.label + " has no first child to switch on");
            else
                next = &obj->child(0);
        }
        struct Ender {
            const GameObject* at;
            const MissionRule* rule;  // null: an extraction zone
        };
        std::vector<Ender> enders;
        for (GameObject* o : l.objects) {
            // Must come before the mission_object test, which rejects objects with a relay and
            // would skip the extraction zone.
            if (relays_level_complete(*o)) enders.push_back({o, nullptr});
            if (!mission_object(*o)) continue;
            const MissionRule* r = rules_.find(o->tag());
            if (!r) {
                error(*o, "mission object " + o->path() + " has tag \"" + o->tag() + "\", which has no rule in " +
                              (rules_.file.empty() ? std::string("the mission rules") : rules_.file));
                continue;
            }
            check_rule(l, *o, *r);
            if (ends_level(*r)) enders.push_back({o, r});
        }
        // Placed after the loop so that the mission objects of a survival level are still checked
        // against their rules.
        if (lh.survival) return;  // survival never completes

        std::string why;
        const bool reach = kills_reach_objective(l, why);
        // Without an objective the kill step itself completes the level, so enough kills are an
        // ending of their own.
        const bool kill_step_ends = !lh.objective;
        bool can_end = kill_step_ends && reach;
        // An ender outside `next` can be used from the start. One inside it counts only if the
        // kills that switch `next` on can be made.
        for (const Ender& e : enders)
            if (!next || !inside(*e.at, *next) || reach) can_end = true;
        if (!can_end) {
            std::string msg = l.label + " cannot be completed: ";
            // A shortage of kills is named first. If the kills suffice, the level has an objective
            // but no ender at all, since any ender would have set can_end.
            if (!reach) msg += why;
            else msg += "nothing in its objective's next part " + (next ? next->path() : std::string()) + " ends it";
            error(*l.root, msg, "LevelHandler");
        }

        // Shortcuts: something ends the level while its objective chain is still to be done.
        for (const Ender& e : enders) {
            if (next && !inside(*e.at, *next))
                warning(*e.at, (e.rule ? "mission object " : "extraction zone ") + e.at->path() + " ends " + l.label +
                                   " outside its objective's next part, so before its objective step");
        }
        // Pairs each extraction zone with the first rule that ends the level in the same part, and
        // the break keeps it to one warning per zone.
        for (const Ender& zone : enders) {
            if (zone.rule) continue;
            for (const Ender& chain : enders) {
                if (!chain.rule) continue;
                // Equal answers mean that both lie in `next` or both outside it. A zone inside it
                // and a chain outside it are not live together from the same step, so they are no
                // pair.
                const bool same_part = !next || (inside(*zone.at, *next) == inside(*chain.at, *next));
                if (!same_part) continue;
                Box a, b;
                // Overlap only adds to the wording. The && order means the boxes are compared only
                // once both have been filled.
                const bool touching = trigger_box(*zone.at, a) && trigger_box(*chain.at, b) && overlap(a, b);
                warning(*zone.at, "extraction zone " + zone.at->path() + " ends " + l.label + " beside its mission chain (" +
                                      where(rules_, *chain.rule) + " ends it too)" +
                                      (touching ? ", and overlaps the mission object " + chain.at->path() : ""));
                break;
            }
        }
    }
};

}  // namespace

// Findings are appended and nothing is cleared, so one MissionFindings can collect the results of
// several checks.
void check_missions(const rb::Scene& scene, const MissionRules& rules, const PlaceOf& place, MissionFindings& out) {
    Checker(scene, rules, place, out).run();
}

}  // namespace game
