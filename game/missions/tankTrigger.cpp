#include "game/missions/tankTrigger.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Animation.h"
#include "game/level/UI_Custom.h"
#include "game/missions/shakecamera.h"
#include "kits/shooter/NpcAI.h"
#include "kits/sound/Sound.h"

namespace game {

enum class Step { show, hide, animate, sound, consume, complete, start, hide_buttons, show_uploading, shake, follow };

struct tankTrigger::Action {
    Step step;
    const char* name;  // the named object, or the sound clip
    size_t child;
    rb::Sequence (tankTrigger::*sequence)();
};

namespace {

using Action = tankTrigger::Action;

constexpr Action show(const char* name, size_t k) { return {Step::show, name, k, nullptr}; }
constexpr Action hide(const char* name, size_t k) { return {Step::hide, name, k, nullptr}; }
constexpr Action animate(const char* name) { return {Step::animate, name, 0, nullptr}; }
constexpr Action sound(const char* clip) { return {Step::sound, clip, 0, nullptr}; }
constexpr Action start(rb::Sequence (tankTrigger::*seq)()) { return {Step::start, nullptr, 0, seq}; }
constexpr Action step(Step s) { return {s, nullptr, 0, nullptr}; }
constexpr Action consume = step(Step::consume);
constexpr Action complete = step(Step::complete);
constexpr Action hide_buttons = step(Step::hide_buttons);
constexpr Action show_uploading = step(Step::show_uploading);
constexpr Action camera_shake = step(Step::shake);
constexpr Action companion_follow = step(Step::follow);

struct Rule {
    std::string_view tag;
    std::vector<Action> actions;  // in this order
};

// The rules, keyed by the tag of the touched object (exact, case-sensitive).
const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {"lvl1col1", {consume, show("lvl1car1", 0), show("lvl1car1", 1), camera_shake, start(&tankTrigger::stoplvl1cam1)}},
        {"findakm", {consume, complete}},
        {"alarmoff", {sound("Button"), hide("alarm1", 0), complete}},
        {"cctv1", {sound("action"), show("cctvcam2", 0), consume}},
        {"cctv2", {sound("action"), show("cctvcam3", 0), consume}},
        {"cctv3", {sound("action"), show("cctvcam4", 0), start(&tankTrigger::lastcam), consume}},
        {"computerlvl4", {hide_buttons, show_uploading, sound("typing"), consume, start(&tankTrigger::lastcam)}},
        {"bomb61", {show("bomb-6-2", 0), sound("new_itempickup"), consume}},
        {"bomb62", {show("bomb-6-3", 0), sound("new_itempickup"), consume}},
        {"bomb63", {show("bomb-plant1", 1), sound("new_itempickup"), consume}},
        {"bomb6plant1", {sound("bombplanted"), sound("action"), show("bomb-plant1", 0), show("bomb-plant2", 1), consume}},
        {"bomb6plant2", {sound("bombplanted"), sound("action"), show("bomb-plant2", 0), show("bomb-plant3", 1), consume}},
        {"bomb6plant3", {sound("bombplanted"), show("bomb-plant3", 0), hide_buttons, show_uploading, consume,
                         start(&tankTrigger::lastcam)}},
        {"bomb71", {sound("bombdef"), sound("action"), hide("bomb-7-1", 2), show("bomb-7-2", 0), show("bomb-7-2", 1),
                    show("bomb-7-2", 2), consume}},
        {"bomb72", {sound("bombdef"), sound("action"), hide("bomb-7-2", 2), show("bomb-7-3", 0), show("bomb-7-3", 1),
                    show("bomb-7-3", 2), consume}},
        {"bomb73", {sound("bombdef"), sound("action"), hide("bomb-7-3", 2), show("bomb-7-4", 0), show("bomb-7-4", 1),
                    show("bomb-7-4", 2), consume}},
        {"bomb74", {sound("bombdef"), sound("action"), hide("bomb-7-4", 2), show("bomb-7-5", 0), show("bomb-7-5", 1),
                    show("bomb-7-5", 2), consume}},
        {"bomb75", {sound("bombdef"), sound("action"), hide("bomb-7-5", 2), show("bomb-7-6", 0), show("bomb-7-6", 1),
                    show("bomb-7-6", 2), consume}},
        {"bomb76", {sound("bombdef"), hide("bomb-7-6", 2), hide_buttons, show_uploading, consume,
                    start(&tankTrigger::lastcam)}},
        {"alarmoff10", {sound("Button"), hide("timerlvl10", 0), complete}},
        {"bomb13-1", {sound("bombplanted"), sound("action"), show("Vehicle13-1", 2), show("Vehicle13-2", 0),
                      show("Vehicle13-2", 1), consume}},
        {"bomb13-2", {sound("bombplanted"), sound("action"), show("Vehicle13-2", 2), show("Vehicle13-3", 0),
                      show("Vehicle13-3", 1), consume}},
        {"bomb13-3", {sound("bombplanted"), show("Vehicle13-3", 2), hide_buttons, start(&tankTrigger::lastcam), consume}},
        {"meet_robert", {companion_follow, show("Pack-14-1", 0), consume}},
        {"bomb15-1", {sound("bombplanted"), sound("action"), show("bomb151", 0), show("bomb152", 1), consume}},
        {"bomb15-2", {sound("bombplanted"), sound("action"), show("bomb152", 0), show("bomb153", 1), consume}},
        {"bomb15-3", {sound("bombplanted"), sound("action"), show("bomb153", 0), show("bomb154", 1), consume}},
        {"bomb15-4", {sound("bombplanted"), sound("action"), show("bomb154", 0), show("bomb155", 1), consume}},
        {"bomb15-5", {sound("bombplanted"), sound("action"), show("bomb155", 0), show("bomb156", 1), consume}},
        {"bomb15-6", {sound("bombplanted"), show("bomb156", 0), hide_buttons, complete, consume}},
        {"level16pack1", {show("robertpeel16", 0), show("level16-pack-1", 0), hide("Elevator16", 0), consume}},
        {"bomb18-1", {sound("action"), animate("box181"), sound("bombplanted"), show("box181", 1), show("box182", 0),
                      show("box182", 2), consume}},
        {"bomb18-2", {sound("action"), animate("box182"), sound("bombplanted"), show("box182", 1), show("box183", 0),
                      show("box183", 2), consume}},
        {"bomb18-3", {animate("box183"), sound("bombplanted"), show("box183", 1), start(&tankTrigger::lastcam), consume}},
        {"bomb19-1", {sound("action"), animate("box191"), sound("bombplanted"), show("box191", 1), show("box192", 0),
                      show("box192", 2), consume}},
        {"bomb19-2", {sound("action"), animate("box192"), sound("bombplanted"), show("box192", 1), show("box193", 0),
                      show("box193", 2), consume}},
        {"bomb19-3", {animate("box193"), sound("bombplanted"), show("box193", 1), hide("timerlvl19", 0),
                      start(&tankTrigger::lastcam), consume}},
        {"meet_robert2", {show("Pack-20-1", 0), consume}},
        {"lastlevel21", {show("escapeship21", 0), consume, start(&tankTrigger::lastlevel21ok)}},
        {"paper", {sound("new_itempickup"), consume}},
    };
    return table;
}

const Rule* rule_for(std::string_view tag) {
    static const std::unordered_map<std::string_view, const Rule*> by_tag = [] {
        std::unordered_map<std::string_view, const Rule*> m;
        for (const Rule& r : rules()) m.emplace(r.tag, &r);
        return m;
    }();
    auto it = by_tag.find(tag);
    return it == by_tag.end() ? nullptr : it->second;
}

rb::GameObject& field_object(const rb::ObjectRef& ref, const char* field) {
    if (rb::GameObject* o = ref.get()) return *o;
    throw rb::ContentError(std::string("tankTrigger.") + field + " is empty");
}

}  // namespace

void tankTrigger::on_trigger_enter(rb::GameObject& other) {
    const Rule* rule = rule_for(other.tag());
    if (!rule) return;
    const rb::ObjectRef touched(&other);
    for (const Action& a : rule->actions) run(a, touched);
}

void tankTrigger::run(const Action& a, const rb::ObjectRef& touched) {
    switch (a.step) {
        case Step::show: show_child(a.name, a.child, true); break;
        case Step::hide: show_child(a.name, a.child, false); break;
        case Step::animate: {
            rb::GameObject& target = scene().require(a.name).child(0);
            auto* anim = target.get_component<rb::Animation>();
            if (!anim) throw rb::ContentError(target.path() + " has no Animation");
            anim->play();
            break;
        }
        case Step::sound: rb::Sound::play(a.name); break;
        // Removed at the end of the frame: the rest of the rule still sees it.
        case Step::consume:
            if (rb::GameObject* o = touched.get()) scene().destroy(*o);
            break;
        case Step::complete: complete(); break;
        case Step::start: start_sequence((this->*a.sequence)()); break;
        case Step::hide_buttons: field_object(GameplayButtons, "GameplayButtons").set_active(false); break;
        case Step::show_uploading: field_object(uploading, "uploading").set_active(true); break;
        case Step::shake: {
            rb::GameObject& cam = scene().require("camerashake");
            auto* shake = cam.get_component<shakecamera>();
            if (!shake) throw rb::ContentError(cam.path() + " has no shakecamera");
            shake->shakecamerafor = true;
            break;
        }
        case Step::follow: {
            rb::GameObject& companion = field_object(robart, "robart");
            auto* ai = companion.get_component<rb::NpcAI>();
            if (!ai) throw rb::ContentError(companion.path() + " has no NpcAI");
            ai->FollowPlayer(true);
            break;
        }
    }
}

void tankTrigger::show_child(const char* name, size_t k, bool on) { scene().require(name).child(k).set_active(on); }

void tankTrigger::complete() {
    UI_Custom* hud = UI_Custom::_instance.get();
    if (!hud) throw rb::ContentError("no UI_Custom instance to show the level-complete panel");
    hud->show_levelComplete();
}

// ---------------------------------------------------------------------------------------
// Timed endings

rb::Sequence tankTrigger::stoplvl1cam1() {
    co_await rb::wait_seconds(2);
    show_child("lvl1car1", 1, false);
}

rb::Sequence tankTrigger::lastcam() {
    co_await rb::wait_seconds(5);
    complete();
}

rb::Sequence tankTrigger::lastlevel21ok() {
    co_await rb::wait_seconds(30);
    complete();
}

rb::Sequence tankTrigger::delayLevelComplete_missions() {
    co_await rb::wait_seconds(6);
    complete();
}

rb::Sequence tankTrigger::cctvalaram() {
    co_await rb::wait_seconds(2);
    show_child("alarm", 0, true);
    show_child("alarmenemy1", 0, true);
    show_child("StopButton", 0, true);
}

rb::Sequence tankTrigger::delayLevelComplete_last() {
    co_await rb::wait_seconds(50);
    field_object(flying, "flying").set_active(false);
    complete();
}

void tankTrigger::describe(rb::ClassBuilder<tankTrigger>& c) {
    c.field("bombbar", &tankTrigger::bombbar)
        .field("uploading", &tankTrigger::uploading)
        .field("flying", &tankTrigger::flying)
        .field("robart", &tankTrigger::robart)
        .field("player", &tankTrigger::player)
        .field("GameplayButtons", &tankTrigger::GameplayButtons);
    c.op("stoplvl1cam1", &tankTrigger::stoplvl1cam1)
        .op("lastcam", &tankTrigger::lastcam)
        .op("lastlevel21ok", &tankTrigger::lastlevel21ok)
        .op("delayLevelComplete_missions", &tankTrigger::delayLevelComplete_missions)
        .op("cctvalaram", &tankTrigger::cctvalaram)
        .op("delayLevelComplete_last", &tankTrigger::delayLevelComplete_last);
}

}  // namespace game
