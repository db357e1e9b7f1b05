// tankTrigger's steps: what each kind of mission step does to the scene (the rules file
// says which steps a tag runs, tankTrigger.cpp finds the rule on contact).
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/Animation.h"
#include "game/missions/MissionRules.h"
#include "game/missions/shakecamera.h"
#include "game/missions/tankTrigger.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/NpcAI.h"
#include "kits/sound/Sound.h"

namespace game {

rb::GameObject& tankTrigger::field_object(const rb::ObjectRef& ref, const char* field) {
    if (rb::GameObject* o = ref.get()) return *o;
    throw rb::ContentError(std::string("tankTrigger.") + field + " is empty");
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
        case MissionStep::explode:
            if (a.seconds > 0) start_sequence(blast_later(a.name, a.child, a.seconds));
            else blast(a.name, a.child);
            break;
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

void tankTrigger::blast(const std::string& name, size_t child) {
    // A charge the size of a grenade's blast, felt and heard from where it stands.
    constexpr float k_radius = 6;
    rb::GameObject& charge = scene().require(name).child(child);
    const rb::Vec3 at = charge.transform().position();
    charge.set_active(false);
    rb::Feedback::explosion(at, k_radius);
    rb::Sound::play_at("explosion", at);
}

rb::Sequence tankTrigger::blast_later(std::string name, size_t child, float seconds) {
    co_await rb::wait_seconds(seconds);
    blast(name, child);
}

}  // namespace game
