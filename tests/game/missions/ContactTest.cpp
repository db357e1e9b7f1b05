// The contact handler and the timed endings around the rule table: tags that match nothing,
// zones that stay, rules that stop at a content error and run again later, endings that
// wait in game time, and the three endings only a scene can start.
#include "engine/core/Event.h"
#include "game/missions/shakecamera.h"
#include "game/missions/tankTrigger.h"
#include "kits/shooter/NpcAI.h"
#include "tests/game/missions/MissionFixture.h"

namespace game::test {
namespace {

// Works on one loaded fixture scene: a test moves the player into a zone by its tag or starts an
// operation by name, then checks the named objects, the zone, the sounds, the completion flag and
// the recorded errors.
class Contacts : public MissionTest {
protected:
    // The base set-up has to come first; the scene is then loaded, so a test body starts with it
    // in place.
    void SetUp() override {
        MissionTest::SetUp();
        load_fixture();
    }
    static tankTrigger& trigger() { return at("/Player").require_component<tankTrigger>(); }

    // The on/off state of every child of every named object.
    static std::vector<bool> named_children() {
        // The states are in hierarchy order without names, so two results can be compared only
        // while no child is added or removed in between.
        std::vector<bool> out;
        for (rb::GameObject* n : at("/Named").children())
            for (rb::GameObject* c : n->children()) out.push_back(c->active_self());
        return out;
    }
};

TEST_F(Contacts, NoTagAndAWrongCaseTagDoNothing) {
    const std::vector<bool> before = named_children();
    // The contact itself is asserted: if it had not happened, all the "nothing changed" checks
    // below would pass without testing anything.
    ASSERT_TRUE(touch_zone("/Zones/Zone untagged"));
    ASSERT_TRUE(touch("Bomb61"));  // "bomb61" but for one capital
    frames(1);
    EXPECT_EQ(named_children(), before);
    EXPECT_TRUE(rb::Sound::played().empty());
    // Both zones are still there, so no rule got as far as consuming them.
    EXPECT_TRUE(find_path("/Zones/Zone untagged"));
    EXPECT_TRUE(find_path(zone_of("Bomb61")));
    EXPECT_FALSE(completed());
    EXPECT_TRUE(errors().empty()) << first_error();
}

TEST_F(Contacts, AlarmZoneStaysAndCompletesOnEveryEntry) {
    ASSERT_TRUE(touch("alarmoff"));
    frames(1);
    EXPECT_TRUE(completed());
    // Completion is remembered, so it is cleared, and the alarm is switched on again below, to
    // make the second entry's effects visible.
    clear_completed();
    child("alarm1", 0).set_active(true);
    ASSERT_TRUE(touch("alarmoff"));
    frames(1);
    EXPECT_TRUE(completed()) << "show_levelComplete is called again";
    EXPECT_FALSE(child("alarm1", 0).active_self());
    EXPECT_EQ(rb::Sound::played(), (std::vector<std::string>{"Button", "Button"}));
    EXPECT_TRUE(find_path(zone_of("alarmoff")));
}

TEST_F(Contacts, RuleStopsAtAnInactiveNamedObjectAndRunsAgainOnTheNextEntry) {
    // The look-up by name finds active objects only, so switching this one off makes the rule fail
    // halfway.
    at("/Named/bomb-plant2").set_active(false);
    ASSERT_TRUE(touch("bomb6plant1"));
    frames(1);
    // The steps before the failed look-up are done; the rest, consume included, are not.
    EXPECT_EQ(rb::Sound::played(), (std::vector<std::string>{"bombplanted", "action"}));
    EXPECT_TRUE(child("bomb-plant1", 0).active_self());
    EXPECT_FALSE(child("bomb-plant2", 1).active_self());
    EXPECT_TRUE(find_path(zone_of("bomb6plant1")));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "tankTrigger on /Player (on_trigger_enter): no active object named \"bomb-plant2\""}));

    // The zone was not consumed, so the player can enter it again. With the object back the rule
    // runs to its end, and the error count stays at one.
    at("/Named/bomb-plant2").set_active(true);
    ASSERT_TRUE(touch("bomb6plant1"));
    frames(1);
    EXPECT_TRUE(child("bomb-plant2", 1).active_self());
    EXPECT_FALSE(find_path(zone_of("bomb6plant1")));
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Contacts, MissingComponentsStopTheirRule) {
    // Rule 1 consumes first, so its zone goes even though the shake cannot be asked for;
    // the sequence after the shake is never started.
    at("/camerashake").set_active(false);
    ASSERT_TRUE(touch("lvl1col1"));
    frames(1);
    EXPECT_FALSE(find_path(zone_of("lvl1col1")));
    EXPECT_TRUE(child("lvl1car1", 1).active_self());
    // Three seconds for the sequence to act, had it been started; the object it would switch off
    // is still on.
    frames(3 * 60);
    EXPECT_TRUE(child("lvl1car1", 1).active_self()) << "stoplvl1cam1 was not started";

    // The companion without its brain: nothing of rule 24 happens.
    trigger().robart = rb::ObjectRef(&at("/Mission/bombbar"));
    ASSERT_TRUE(touch("meet_robert"));
    frames(1);
    EXPECT_FALSE(child("Pack-14-1", 0).active_self());
    EXPECT_TRUE(find_path(zone_of("meet_robert")));
    // Asserted before errors()[1] is read. The first entry comes from the missing shake above.
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1], "tankTrigger on /Player (on_trigger_enter): /Mission/bombbar has no NpcAI");
}

TEST_F(Contacts, AnyColliderWithAMatchingTagFiresTheRule) {
    // A loose object carries a zone's tag into the player: the handler looks at tags only.
    rb::GameObject& crate = scene().create_object("Crate");
    crate.set_tag("paper");
    rb::ColliderData c;
    c.shape = rb::ColliderShape::sphere;
    c.radius = 0.3f;
    c.trigger = true;
    crate.collider = c;
    // Placed inside the player's space, so the physics step below reports the contact without
    // either object having to move.
    crate.transform().set_position(at("/Player").transform().position() + rb::Vec3{0, 1, 0});
    rb::Physics::step_now();
    frames(1);
    EXPECT_EQ(rb::Sound::played(), (std::vector<std::string>{"new_itempickup"}));
    // The rule consumes whatever carried the tag, here the crate.
    EXPECT_FALSE(find_path("/Crate"));
}

TEST_F(Contacts, LastcamWaitsFiveSecondsOfGameTime) {
    ASSERT_TRUE(touch("cctv3"));
    frames(2 * 60);
    rb::Time::set_time_scale(0);
    frames(20 * 60);
    EXPECT_FALSE(completed()) << "no game time passes at time scale 0";
    rb::Time::set_time_scale(1);
    // At 60 frames a second, 120 frames before the pause and 179 after it make 299, one short of
    // five seconds. The 1200 paused frames do not count.
    frames(3 * 60 - 1);
    EXPECT_FALSE(completed());
    frames(1);
    EXPECT_TRUE(completed());
}

TEST_F(Contacts, EveryStartOfAnEndingRunsItsOwnCopy) {
    rb::invoke_operation(trigger(), "lastcam", {});
    frames(60);
    rb::invoke_operation(trigger(), "lastcam", {});
    // The first start is now 300 frames old and ends the level. The second began 60 frames later,
    // so it is due at frame 360: not yet after 59 more, but on the next.
    frames(4 * 60);
    EXPECT_TRUE(completed());
    clear_completed();
    frames(59);
    EXPECT_FALSE(completed());
    frames(1);
    EXPECT_TRUE(completed()) << "the second start ends the level a second time";
}

TEST_F(Contacts, EndingsStopWithTheirObject) {
    ASSERT_TRUE(touch("cctv3"));
    frames(60);
    // Switching the object off drops the waiting ending, and switching it on again does not resume
    // it. Ten seconds is twice the wait.
    at("/Player").set_active(false);
    at("/Player").set_active(true);
    frames(10 * 60);
    EXPECT_FALSE(completed());
}

TEST_F(Contacts, TheEndingsNoRuleStartsRunByName) {
    // Started by name because no contact leads to it. The wait is six seconds, checked to the
    // frame.
    rb::invoke_operation(trigger(), "delayLevelComplete_missions", {});
    frames(6 * 60 - 1);
    EXPECT_FALSE(completed());
    frames(1);
    EXPECT_TRUE(completed());
    // Cleared so that the fifty-second ending further down has to set it afresh.
    clear_completed();

    rb::invoke_operation(trigger(), "cctvalaram", {});
    frames(2 * 60 - 1);
    EXPECT_FALSE(child("alarm", 0).active_self());
    frames(1);
    EXPECT_TRUE(child("alarm", 0).active_self());
    EXPECT_TRUE(child("alarmenemy1", 0).active_self());
    EXPECT_TRUE(child("StopButton", 0).active_self());

    rb::invoke_operation(trigger(), "delayLevelComplete_last", {});
    // One frame before the end the flying object is still on; the last frame hides it and
    // completes the level together.
    frames(50 * 60 - 1);
    EXPECT_TRUE(at("/Mission/flying").active_self());
    EXPECT_FALSE(completed());
    frames(1);
    EXPECT_FALSE(at("/Mission/flying").active_self());
    EXPECT_TRUE(completed());
    EXPECT_TRUE(errors().empty()) << first_error();
}

TEST_F(Contacts, AnEndingStopsAtAContentError) {
    // The sequence switches things on in order: alarm, alarmenemy1, StopButton. With the middle
    // one not to be found, the first is done and the last is not reached.
    at("/Named/alarmenemy1").set_active(false);
    rb::invoke_operation(trigger(), "cctvalaram", {});
    frames(2 * 60);
    EXPECT_TRUE(child("alarm", 0).active_self());
    EXPECT_FALSE(child("StopButton", 0).active_self());
    // The error names "sequence" where a failed contact names "on_trigger_enter", so the log tells
    // which of the two stopped.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "tankTrigger on /Player (sequence): no active object named \"alarmenemy1\""}));
}

TEST_F(Contacts, CompletingWithoutAHudIsAContentError) {
    // Removes the controller from the static the rule reaches it through, leaving the rest of the
    // scene as it was.
    UI_CustomStatics::_instance = {};
    ASSERT_TRUE(touch("findakm"));
    frames(1);
    // This rule consumes its zone before it asks for the panel, so the zone is gone although
    // completing failed.
    EXPECT_FALSE(find_path(zone_of("findakm")));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "tankTrigger on /Player (on_trigger_enter): no UI_Custom instance to show the "
                            "level-complete panel"}));
}

}  // namespace
}  // namespace game::test
