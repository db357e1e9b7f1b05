#include "game/missions/tankTrigger.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/Animation.h"
#include "game/level/UI_Custom.h"
#include "game/missions/MissionRules.h"
#include "game/missions/shakecamera.h"
#include "kits/shooter/NpcAI.h"
#include "kits/sound/Sound.h"

namespace game {

namespace {

rb::GameObject& field_object(const rb::ObjectRef& ref, const char* field) {
    if (rb::GameObject* o = ref.get()) return *o;
    throw rb::ContentError(std::string("tankTrigger.") + field + " is empty");
}

}  // namespace

void tankTrigger::on_trigger_enter(rb::GameObject& other) {
    const MissionRule* rule = MissionRules::current().find(other.tag());
    if (!rule) return;
    const rb::ObjectRef touched(&other);
    for (const MissionStep& a : rule->steps) run(a, touched);
}

void tankTrigger::run(const MissionStep& a, const rb::ObjectRef& touched) {
    switch (a.kind) {
        case MissionStep::show: show_child(a.name, a.child, true); break;
        case MissionStep::hide: show_child(a.name, a.child, false); break;
        case MissionStep::animate: {
            rb::GameObject& target = scene().require(a.name).child(0);
            auto* anim = target.get_component<rb::Animation>();
            if (!anim) throw rb::ContentError(target.path() + " has no Animation");
            anim->play();
            break;
        }
        case MissionStep::sound: rb::Sound::play(a.name); break;
        // Removed at the end of the frame: the rest of the rule still sees it.
        case MissionStep::consume:
            if (rb::GameObject* o = touched.get()) scene().destroy(*o);
            break;
        case MissionStep::complete: complete(); break;
        case MissionStep::start: {
            // The table was checked against these operations when it was read.
            const rb::ClassInfo* self = rb::ClassRegistry::find(typeid(tankTrigger));
            const rb::OpInfo* op = self ? self->find_op(a.name) : nullptr;
            if (!op || !op->sequence) throw rb::ContentError("tankTrigger has no timed sequence \"" + a.name + "\"");
            op->invoke(*this, {});
            break;
        }
        case MissionStep::hide_buttons: field_object(GameplayButtons, "GameplayButtons").set_active(false); break;
        case MissionStep::show_uploading: field_object(uploading, "uploading").set_active(true); break;
        case MissionStep::shake: {
            rb::GameObject& cam = scene().require("camerashake");
            auto* shake = cam.get_component<shakecamera>();
            if (!shake) throw rb::ContentError(cam.path() + " has no shakecamera");
            shake->shakecamerafor = true;
            break;
        }
        case MissionStep::follow: {
            rb::GameObject& companion = field_object(robart, "robart");
            auto* ai = companion.get_component<rb::NpcAI>();
            if (!ai) throw rb::ContentError(companion.path() + " has no NpcAI");
            ai->FollowPlayer(true);
            break;
        }
    }
}

void tankTrigger::show_child(const std::string& name, size_t k, bool on) { scene().require(name).child(k).set_active(on); }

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
