// The forty mission rules, each played on the fixture: the children it switches, the
// sounds in order, whether the zone goes, what it does to the buttons, the uploading
// object, the shake and the companion, and when the level is completed.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/scene/Animation.h"
#include "kits/shooter/Feedback.h"
#include "game/missions/shakecamera.h"
#include "game/missions/tankTrigger.h"
#include "kits/shooter/NpcAI.h"
#include "engine/core/Engine.h"
#include "tests/game/missions/MissionFixture.h"

namespace game::test {
namespace {

// One expected child state after the touch. The test looks the child up by name and index, so
// on("lvl1car1", 0) stands for /Named/lvl1car1/lvl1car1-0 being active.
struct Switch {
    const char* name;
    int child;
    bool on;
};

// What a rule leaves running: nothing, or a sequence and what it does after its wait.
enum class Later { nothing, car_light_off_2s, complete_5s, complete_30s };

// The rows fill these fields by position and stop at the last one that differs from its default:
// the row of cctv1 gives only tag, switches and sounds, so its zone is consumed and nothing
// follows. A field put in among the bools would shift the later values of the longer rows, and
// bools convert into each other without a compile error, so new fields belong at the end.
struct RuleCase {
    const char* tag;
    std::vector<Switch> switches;
    std::vector<std::string> sounds;
    // False for a zone that must still be found after the next frame, as with alarmoff and
    // alarmoff10.
    bool consumed = true;
    bool completes_now = false;
    Later later = Later::nothing;
    bool hides_buttons = false;
    bool shows_uploading = false;
    bool shakes = false;
    bool follows = false;
    std::vector<std::string> animates = {};  // the boxes whose child 0 plays its clip
};

// GoogleTest finds this by argument-dependent lookup and prints the tag in its messages instead of
// the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.tag; }

Switch on(const char* n, int k) { return {n, k, true}; }
Switch off(const char* n, int k) { return {n, k, false}; }

// Sound lists are compared whole, so order counts: plant and box hold the same two names the other
// way round. The three lists must stay above k_cases, which copies them while the globals of this
// file are being initialised from top to bottom.
const std::vector<std::string> plant = {"bombplanted", "action"};
const std::vector<std::string> defuse = {"bombdef", "action"};
const std::vector<std::string> box = {"action", "bombplanted"};

// Written from the rule table itself, not from the code.
const RuleCase k_cases[] = {
    {"lvl1col1", {on("lvl1car1", 0), on("lvl1car1", 1)}, {"explosion"}, true, false, Later::car_light_off_2s, false, false, true},
    {"findakm", {}, {}, true, true},
    {"alarmoff", {off("alarm1", 0)}, {"Button"}, false, true},
    {"cctv1", {on("cctvcam2", 0)}, {"action"}},
    {"cctv2", {on("cctvcam3", 0)}, {"action"}},
    {"cctv3", {on("cctvcam4", 0)}, {"action"}, true, false, Later::complete_5s},
    {"computerlvl4", {}, {"typing"}, true, false, Later::complete_5s, true, true},
    {"bomb61", {on("bomb-6-2", 0)}, {"new_itempickup"}},
    {"bomb62", {on("bomb-6-3", 0)}, {"new_itempickup"}},
    {"bomb63", {on("bomb-plant1", 1)}, {"new_itempickup"}},
    {"bomb6plant1", {on("bomb-plant1", 0), on("bomb-plant2", 1)}, plant},
    {"bomb6plant2", {on("bomb-plant2", 0), on("bomb-plant3", 1)}, plant},
    {"bomb6plant3", {on("bomb-plant3", 0)}, {"bombplanted"}, true, false, Later::complete_5s, true, true},
    {"bomb71", {off("bomb-7-1", 2), on("bomb-7-2", 0), on("bomb-7-2", 1), on("bomb-7-2", 2)}, defuse},
    {"bomb72", {off("bomb-7-2", 2), on("bomb-7-3", 0), on("bomb-7-3", 1), on("bomb-7-3", 2)}, defuse},
    {"bomb73", {off("bomb-7-3", 2), on("bomb-7-4", 0), on("bomb-7-4", 1), on("bomb-7-4", 2)}, defuse},
    {"bomb74", {off("bomb-7-4", 2), on("bomb-7-5", 0), on("bomb-7-5", 1), on("bomb-7-5", 2)}, defuse},
    {"bomb75", {off("bomb-7-5", 2), on("bomb-7-6", 0), on("bomb-7-6", 1), on("bomb-7-6", 2)}, defuse},
    {"bomb76", {off("bomb-7-6", 2)}, {"bombdef"}, true, false, Later::complete_5s, true, true},
    {"alarmoff10", {off("timerlvl10", 0)}, {"Button"}, false, true},
    {"bomb13-1", {on("Vehicle13-1", 2), on("Vehicle13-2", 0), on("Vehicle13-2", 1)}, plant},
    {"bomb13-2", {on("Vehicle13-2", 2), on("Vehicle13-3", 0), on("Vehicle13-3", 1)}, plant},
    {"bomb13-3", {on("Vehicle13-3", 2)}, {"bombplanted"}, true, false, Later::complete_5s, true, false},
    {"meet_robert", {on("Pack-14-1", 0)}, {}, true, false, Later::nothing, false, false, false, true},
    {"bomb15-1", {on("bomb151", 0), on("bomb152", 1)}, plant},
    {"bomb15-2", {on("bomb152", 0), on("bomb153", 1)}, plant},
    {"bomb15-3", {on("bomb153", 0), on("bomb154", 1)}, plant},
    {"bomb15-4", {on("bomb154", 0), on("bomb155", 1)}, plant},
    {"bomb15-5", {on("bomb155", 0), on("bomb156", 1)}, plant},
    {"bomb15-6", {on("bomb156", 0)}, {"bombplanted"}, true, true, Later::nothing, true, false},
    {"level16pack1", {on("robertpeel16", 0), on("level16-pack-1", 0), off("Elevator16", 0)}, {}},
    {"bomb18-1", {on("box181", 1), on("box182", 0), on("box182", 2)}, box, true, false, Later::nothing, false, false,
     false, false, {"box181"}},
    {"bomb18-2", {on("box182", 1), on("box183", 0), on("box183", 2)}, box, true, false, Later::nothing, false, false,
     false, false, {"box182"}},
    {"bomb18-3", {on("box183", 1)}, {"bombplanted"}, true, false, Later::complete_5s, false, false, false, false,
     {"box183"}},
    {"bomb19-1", {on("box191", 1), on("box192", 0), on("box192", 2)}, box, true, false, Later::nothing, false, false,
     false, false, {"box191"}},
    {"bomb19-2", {on("box192", 1), on("box193", 0), on("box193", 2)}, box, true, false, Later::nothing, false, false,
     false, false, {"box192"}},
    {"bomb19-3", {on("box193", 1), off("timerlvl19", 0)}, {"bombplanted"}, true, false, Later::complete_5s, false,
     false, false, false, {"box193"}},
    {"meet_robert2", {on("Pack-20-1", 0)}, {}},
    {"lastlevel21", {on("escapeship21", 0)}, {}, true, false, Later::complete_30s},
    {"paper", {}, {"new_itempickup"}},
};

class Rule : public MissionTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rule, PlaysAsWritten) {
    const RuleCase& c = GetParam();
    // Each case loads the scene anew, so what one rule switched or destroyed can't reach the next.
    load_fixture();
    // Every child the rule switches starts the other way, so each change shows.
    for (const Switch& s : c.switches) child(s.name, s.child).set_active(!s.on);
    // Drops whatever the switching above may have played, so that the list compared below starts
    // at the touch.
    rb::Sound::clear_played();

    // touch() runs two physics steps, one with the player inside and one with him away, but no
    // frame. The checks up to the next frames() call therefore see only what the contact itself
    // did, before any sequence has had a frame to wait in.
    ASSERT_TRUE(touch(c.tag));
    for (const Switch& s : c.switches)
        EXPECT_EQ(child(s.name, s.child).active_self(), s.on) << s.name << "/" << s.child;
    // Equality of the whole vector also fails on an extra, missing or repeated sound; a row with
    // {} demands silence.
    EXPECT_EQ(rb::Sound::played(), c.sounds);
    EXPECT_EQ(completed(), c.completes_now);
    EXPECT_EQ(at("/Mission/GameplayButtons").active_self(), !c.hides_buttons);
    EXPECT_EQ(at("/Mission/uploading").active_self(), c.shows_uploading);
    // This reads the request flag, not the camera's position, since no frame has run yet in which
    // the camera could move.
    EXPECT_EQ(at("/camerashake").require_component<shakecamera>().shakecamerafor, c.shakes);
    EXPECT_EQ(at("/Robert").require_component<rb::NpcAI>().follow_player, c.follows);
    for (const std::string& b : c.animates)
        EXPECT_TRUE(child(b, 0).require_component<rb::Animation>().is_playing()) << b;
    EXPECT_TRUE(find_path(zone_of(c.tag))) << "a consumed zone stays until the end of the frame";

    frames(1);
    // Checked both ways: a consumed zone must be gone by now, and one that isn't must still be
    // there.
    EXPECT_EQ(find_path(zone_of(c.tag)) == nullptr, c.consumed);
    EXPECT_TRUE(errors().empty()) << first_error();

    // The panel is already on for these rules, so a wait could not be seen by it.
    if (c.completes_now) return;
    // The frame above is the first of the wait: the effect comes on the last frame of it.
    switch (c.later) {
        // Six seconds outlast the five-second sequence, so a completion started by mistake with
        // that wait would show here.
        case Later::nothing:
            frames(6 * 60);
            EXPECT_FALSE(completed());
            break;
        // Two seconds are 120 frames. One has run above and 118 run here, so the light is checked
        // on after 119 and off after 120, while child 0 stays on.
        case Later::car_light_off_2s:
            frames(2 * 60 - 2);
            EXPECT_TRUE(child("lvl1car1", 1).active_self());
            frames(1);
            EXPECT_FALSE(child("lvl1car1", 1).active_self());
            EXPECT_TRUE(child("lvl1car1", 0).active_self());
            EXPECT_FALSE(completed());
            break;
        case Later::complete_5s:
        case Later::complete_30s: {
            // For 5 s the wait is 300 frames: 1 + 298 leaves the panel off at 299, and one more
            // switches it on. For 30 s the same step lies between 1799 and 1800.
            const int wait = c.later == Later::complete_5s ? 5 * 60 : 30 * 60;
            frames(wait - 2);
            EXPECT_FALSE(completed());
            frames(1);
            EXPECT_TRUE(completed());
            break;
        }
    }
    // Repeated because the first check came before the wait: an error raised inside the sequence
    // is logged only while the frames above run.
    EXPECT_TRUE(errors().empty()) << first_error();
}

INSTANTIATE_TEST_SUITE_P(AllForty, Rule, ::testing::ValuesIn(k_cases), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in parameter names, so bomb13-1
    // becomes bomb13_1. The results must also stay unique.
    std::string n = info.param.tag;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// The charges that go off after the last one is planted (and the car of level 1 at once):
// each at its time, where it stands, with the explosion's sound, and gone after it.
struct Blast {
    const char* name;
    int child;
    // Counted from the touch; 0 means during the touch itself, before any frame.
    float seconds;
};
// Blasts must be listed by rising time, because the test only runs frames forward and expects
// exactly k explosions before entry k.
struct BlastCase {
    const char* tag;
    std::vector<Blast> blasts;
};
void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.tag; }

// Neighbouring times need at least two frames between them, or the frame count worked out in the
// test would turn negative. The closest here are 0.3 s apart, which is 18 frames.
const BlastCase k_blasts[] = {
    {"lvl1col1", {{"lvl1car1", 1, 0}}},
    {"bomb6plant3", {{"bomb-plant1", 0, 1.5f}, {"bomb-plant2", 0, 2}, {"bomb-plant3", 0, 2.5f}}},
    {"bomb13-3", {{"Vehicle13-1", 2, 1.5f}, {"Vehicle13-2", 2, 2}, {"Vehicle13-3", 2, 2.5f}}},
    {"bomb15-6", {{"bomb151", 0, 0.3f}, {"bomb152", 0, 0.6f}, {"bomb153", 0, 0.9f}, {"bomb154", 0, 1.2f},
                  {"bomb155", 0, 1.5f}, {"bomb156", 0, 1.8f}}},
    {"bomb18-3", {{"box181", 1, 1.5f}, {"box182", 1, 2}, {"box183", 1, 2.5f}}},
    {"bomb19-3", {{"box191", 1, 1.5f}, {"box192", 1, 2}, {"box193", 1, 2.5f}}},
};

class Charges : public MissionTest, public ::testing::WithParamInterface<BlastCase> {
protected:
    // Counts over everything played since load_fixture() cleared the list, leaving out other
    // sounds such as "bombplanted".
    static size_t explosions_heard() {
        const auto& p = rb::Sound::played();
        return static_cast<size_t>(std::count(p.begin(), p.end(), std::string("explosion")));
    }
    // A light of the blast was born in the last frames within a metre above the charge.
    static bool flash_at(const rb::Vec3& charge) {
        // At 60 frames a second 0.05 s is three frames, enough to cover the two that the test runs
        // around the due time, yet too short to take an earlier charge's flash for this one.
        const float now = static_cast<float>(rb::Time::time());
        for (const rb::Flash& f : rb::Feedback::state().flashes)
            if (f.born > now - 0.05f && rb::distance(f.point, charge) < 1.0f) return true;
        return false;
    }
};

TEST_P(Charges, GoOffOnTimeWhereTheyStand) {
    const BlastCase& c = GetParam();
    load_fixture();
    // load_fixture() clears the log and the sounds but not the flashes, which flash_at() searches.
    rb::Feedback::reset();
    // Every charge planted before the last touch.
    for (const Blast& b : c.blasts) child(b.name, b.child).set_active(true);
    ASSERT_TRUE(touch(c.tag));
    int done = 0;  // frames run since the touch
    for (size_t k = 0; k < c.blasts.size(); ++k) {
        const Blast& b = c.blasts[k];
        rb::GameObject& charge = child(b.name, b.child);
        // Taken before the wait, while the charge still stands. From here to the end of the loop
        // body the name hides the helper at(), so objects have to be looked up above this line.
        const rb::Vec3 at = charge.transform().position();
        // Rounded, since values such as 0.9f lie just below the decimal: it still gives frame 54,
        // and 1.5 s gives 90.
        const int due = static_cast<int>(std::lround(b.seconds * 60));
        // For bomb6plant3 the due frames are 90, 120 and 150. The first pass runs 89 frames,
        // checks, then runs 2, so done is 91; the second runs 120 - 1 - 91 = 28 to reach frame
        // 119.
        if (due > 0) {
            // Still there a frame before its time (give or take the last frame of the wait).
            frames(due - 1 - done);
            EXPECT_TRUE(charge.active_self()) << b.name << " went off early";
            EXPECT_EQ(explosions_heard(), k) << b.name;
            // Runs the due frame and the one after it, so the blast may fall on either.
            frames(2);
            done = due + 1;
        }
        // The car of level 1 is left out: its child 1 goes on with the blast and is switched off
        // only two seconds later.
        if (due > 0) {
            EXPECT_FALSE(charge.active_self()) << b.name << " is still there";
        }
        EXPECT_EQ(explosions_heard(), k + 1) << b.name;
        EXPECT_TRUE(flash_at(at + rb::Vec3{0, 0.5f, 0})) << b.name << ": no blast where it stands";
    }
    EXPECT_TRUE(errors().empty()) << first_error();
}

INSTANTIATE_TEST_SUITE_P(Planted, Charges, ::testing::ValuesIn(k_blasts), [](const auto& info) {
    std::string n = info.param.tag;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

}  // namespace
}  // namespace game::test
