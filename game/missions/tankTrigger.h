// The scripted steps of the story missions. Each collider that begins to overlap this
// object's collider is looked up by its tag in the mission rules (content/missions/rules.yaml,
// MissionRules); the matching rule switches numbered children of named objects on or off,
// plays UI sounds, removes the touched zone, sets off charges (now or a few seconds later:
// the explosion's fireball, smoke, flash, camera shake and sound where the charge is, the
// charge itself gone), and may start one of the timed endings below. A mission's progress
// lives in the scene (which children are on, which zones are left), not here. One job per
// file: tankTrigger.cpp finds the rule on contact, tankTriggerSteps.cpp does what a step
// says, tankTriggerEndings.cpp holds the timed endings.
//
// Scene-set: every field; none is written here. bombbar and player are carried for the
// scenes' sake and read by nothing.
//
// A step that names an object that is not active, a child it does not have, or a missing
// component is a content error: that entry stops there with one line in the log, and what
// it did before stays done.
#pragma once

#include <string>

#include "engine/core/Reflect.h"

namespace game {

struct MissionStep;

class tankTrigger : public rb::Component {
public:
    rb::ObjectRef bombbar;
    rb::ObjectRef uploading;        // shown by three mission endings
    rb::ObjectRef flying;           // hidden by delayLevelComplete_last
    rb::ObjectRef robart;           // the companion, whose NpcAI meet_robert sets following
    rb::ObjectRef player;
    rb::ObjectRef GameplayButtons;  // hidden by five mission endings

    void on_trigger_enter(rb::GameObject& other) override;

    // The timed sequences, each startable by name; every start runs its own copy.
    rb::Sequence stoplvl1cam1();
    rb::Sequence lastcam();
    rb::Sequence lastlevel21ok();
    rb::Sequence delayLevelComplete_missions();
    rb::Sequence cctvalaram();
    rb::Sequence delayLevelComplete_last();
    // A charge going off `seconds` after the touch (the explode step).
    rb::Sequence blast_later(std::string name, size_t child, float seconds);

    static void describe(rb::ClassBuilder<tankTrigger>& c);

private:
    // tankTriggerSteps.cpp: one step of a rule, on the scene.
    void run(const MissionStep& a, const rb::ObjectRef& touched);
    void show_child(const std::string& name, size_t k, bool on);
    static rb::GameObject& field_object(const rb::ObjectRef& ref, const char* field);
    // tankTriggerEndings.cpp: the HUD's level-complete panel, through its current instance.
    void complete();
    // tankTriggerSteps.cpp: a charge going off where it stands.
    void blast(const std::string& name, size_t child);
};

}  // namespace game
