// Supply boxes, loose pickups and the thirteen item operations, on the shipped item panels.
#include "engine/core/ContentError.h"
#include "game/level/UI_Custom.h"
#include "tests/game/player/PlayerFixture.h"

namespace game::test {
namespace {

using rb::Sound;

// The HUD's thirteen pickup messages.
const std::vector<rb::ObjectRef UI_Custom::*> k_messages = {
    &UI_Custom::pickupGrenade,     &UI_Custom::pickupM4Rifle,     &UI_Custom::pickupAK47,
    &UI_Custom::pickupMP5,         &UI_Custom::pickupShotgun,     &UI_Custom::pickupForegrip,
    &UI_Custom::pickupStock,       &UI_Custom::pickupHealth,      &UI_Custom::pickupExtendedMag,
    &UI_Custom::pickupShotgunAmmo, &UI_Custom::pickupAK47Ammo,    &UI_Custom::pickupM4Ammo,
    &UI_Custom::pickupMP5Ammo};

class PickupsTest : public PlayerTest {
protected:
    // A loose object with a tag, standing for the touched trigger.
    static rb::GameObject& tagged(const std::string& tag) {
        rb::GameObject& o = scene().create_object("Touched");
        o.set_tag(tag);
        return o;
    }
    static void touch(const std::string& tag) { input().on_trigger_enter(tagged(tag)); }
    static std::vector<bool> panels() {
        std::vector<bool> v;
        // Panels are numbered from 1 and the result from 0: panel k is at index k - 1.
        for (int k = 1; k <= 8; ++k) v.push_back(active("/HUD/ItemPanels/itempenal" + std::to_string(k)));
        return v;
    }
    // Which pickup messages are showing.
    static std::vector<rb::ObjectRef UI_Custom::*> messages_shown() {
        // Returns member pointers in the order of k_messages, so a test can compare the whole list
        // and notice an extra message as well as a missing one.
        std::vector<rb::ObjectRef UI_Custom::*> out;
        UI_Custom& hud = first<UI_Custom>();
        for (auto m : k_messages)
            if ((hud.*m)->active_self()) out.push_back(m);
        return out;
    }
};

TEST_F(PickupsTest, EachBoxLeavesExactlyItsPanel) {
    load_player();
    // The panel opened beforehand is k % 8 + 1, which is never k itself: box 1 starts with panel 2
    // open, and box 8 wraps round to panel 1.
    for (int k = 1; k <= 8; ++k) {
        // Start from a different panel open each time, as if the last box's were left up.
        at("/HUD/ItemPanels/itempenal" + std::to_string(k % 8 + 1)).set_active(true);
        rb::GameObject& box = tagged("boxpenal" + std::to_string(k));
        // The reference turns false once the object is destroyed, whereas the plain C++ reference
        // must not be used after the frame below.
        rb::ObjectRef box_ref(&box);
        input().on_trigger_enter(box);
        std::vector<bool> want(8, false);
        want[static_cast<size_t>(k - 1)] = true;
        EXPECT_EQ(panels(), want) << "boxpenal" << k;
        EXPECT_TRUE(box_ref) << "the box stays until the end of the frame";
        frames(1);
        EXPECT_FALSE(box_ref) << "boxpenal" << k << " is consumed";
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(PickupsTest, BoxThreeOverPanelFive) {
    load_player();
    touch("boxpenal5");
    touch("boxpenal3");
    EXPECT_EQ(panels(), (std::vector<bool>{false, false, true, false, false, false, false, false}));
}

// A real contact: the player's body meets the box trigger once; walking back through the
// place does nothing more.
TEST_F(PickupsTest, WalkingIntoABoxOpensItOnce) {
    load_player("  - prefab: SupplyBox\n"
                "    tag: boxpenal4\n"
                "    position: [0, 0, 3]\n");
    // Taken before walking, because the path can no longer be looked up once the box is consumed.
    rb::ObjectRef box(&at("/SupplyBox"));
    rb::TouchInput::feed_button("Forward", true);
    seconds(1.5);
    EXPECT_FALSE(box);
    EXPECT_TRUE(active("/HUD/ItemPanels/itempenal4"));
    // Closed by hand so that a panel found open after the walk back could only come from a second
    // contact.
    at("/HUD/ItemPanels/itempenal4").set_active(false);
    rb::TouchInput::feed_button("Forward", false);
    rb::TouchInput::feed_button("Back", true);
    seconds(1.5);
    EXPECT_FALSE(active("/HUD/ItemPanels/itempenal4"));
}

TEST_F(PickupsTest, OtherTagsAreIgnored) {
    load_player();
    // Near misses matter here: a number past the last panel, no number at all, and tags that
    // differ from a real one only in case, such as "fullM4" against "fullm4". Tags must match
    // exactly, and an ignored object is not consumed.
    for (const char* tag : {"Player", "Untagged", "items", "boxpenal9", "Boxpenal1", "boxpenal", "fullM4", "Flesh"}) {
        rb::GameObject& o = tagged(tag);
        rb::ObjectRef ref(&o);
        input().on_trigger_enter(o);
        frames(1);
        EXPECT_TRUE(ref) << tag;
    }
    EXPECT_EQ(panels(), std::vector<bool>(8, false));
    EXPECT_TRUE(Sound::played().empty());
}

TEST_F(PickupsTest, FullM4AddsNineHundredNinetyNineEachTime) {
    rb::Prefs::SetInt("weapon_numbers", 1);
    load_player();
    rb::Weapon& m4 = weapon("M4Rifle");
    // The rounds must be added even though the gun is not owned, and picking them up must not make
    // it owned.
    ASSERT_FALSE(m4.owned);
    const int32_t start = m4.carried;
    Sound::clear_played();
    touch("fullm4");
    EXPECT_EQ(m4.carried, start + 999);
    touch("fullm4");
    // Twice 999 is 1998, so the carried count is not capped at these amounts.
    EXPECT_EQ(m4.carried, start + 1998);
    EXPECT_FALSE(m4.owned);
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"action", "action"}));
    EXPECT_TRUE(messages_shown().empty());
}

TEST_F(PickupsTest, SniperSwitchesAtTheNextFrameWithTwoSounds) {
    load_player();
    rb::Weapon& sniper = weapon("SniperRifle");
    ASSERT_FALSE(sniper.owned);
    Sound::clear_played();
    touch("PickupSniper");
    EXPECT_TRUE(sniper.owned);
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"new_itempickup", "action"}));
    // The touch only sets the request flag. The press appears in the next update, which is where
    // InputControl turns requests into selections.
    EXPECT_TRUE(input().forgunchange5);
    EXPECT_FALSE(input().selectWeap5Press);
    frames(1);
    EXPECT_TRUE(input().selectWeap5Press);
    EXPECT_FALSE(input().forgunchange5);
    seconds(1);
    EXPECT_EQ(inventory().current_slot, 5);
    // The switch brings up an object named "Sniper", the same name that turns assisted fire off.
    EXPECT_TRUE(scene().find("Sniper"));
    EXPECT_TRUE(messages_shown().empty());
}

// One row per item: the panel that offers it, its sound, its message, and what it gives.
struct Item {
    // The pointers let one test run every operation. A null weapon means no gun's counts may
    // change, a null flag means no switch may be requested, and slot 1 is the slot already in
    // hand.
    void (InputControl::*op)();
    const char* button;
    int panel;
    std::vector<std::string> sounds;
    rb::ObjectRef UI_Custom::*message;
    const char* weapon;  // the weapon whose count or owned flag changes, or none
    int32_t ammo;        // added to its carried count
    bool owns;           // sets its owned flag
    bool InputControl::*flag;
    int slot;            // slot in hand after the switch
};

TEST_F(PickupsTest, ItemTable) {
    const Item items[] = {
        {&InputControl::M4Rifle, "M4Riflebtn", 1, {}, &UI_Custom::pickupM4Rifle, "M4Rifle", 0, true,
         &InputControl::forgunchange2, 2},
        {&InputControl::AK47item, "AK47btn", 2, {}, &UI_Custom::pickupAK47, "AK47Rifle", 0, true,
         &InputControl::forgunchange3, 3},
        {&InputControl::MP5item, "MP5btn", 3, {}, &UI_Custom::pickupMP5, "MP5Smg", 0, true,
         &InputControl::forgunchange4, 4},
        {&InputControl::Shotgunitem, "Shotgunbtn", 4, {}, &UI_Custom::pickupShotgun, "PumpShotgun", 0, true,
         &InputControl::forgunchange6, 6},
        {&InputControl::ExtendedMag, "ExtendedMagbtn", 3, {"click1"}, &UI_Custom::pickupExtendedMag, nullptr, 0,
         false, nullptr, 1},
        {&InputControl::WeaponStock, "WeaponStockbtn", 5, {"click1"}, &UI_Custom::pickupStock, nullptr, 0, false,
         nullptr, 1},
        {&InputControl::Foregrip, "Foregripbtn", 8, {"click1"}, &UI_Custom::pickupForegrip, nullptr, 0, false,
         nullptr, 1},
        {&InputControl::M4Ammo, "M4Ammobtn", 5, {"new_itempickup"}, &UI_Custom::pickupM4Ammo, "M4Rifle", 25,
         false, nullptr, 1},
        {&InputControl::AK47Ammo, "AK47Ammobtn", 6, {"new_itempickup"}, &UI_Custom::pickupAK47Ammo, "AK47Rifle",
         25, false, nullptr, 1},
        {&InputControl::MP5Ammo, "MP5Ammobtn", 3, {"new_itempickup"}, &UI_Custom::pickupMP5Ammo, "MP5Smg", 25,
         false, nullptr, 1},
        {&InputControl::ShotgunAmmo, "ShotgunAmmobtn", 7, {"new_itempickup"}, &UI_Custom::pickupShotgunAmmo,
         "PumpShotgun", 10, false, nullptr, 1},
        {&InputControl::HealthPack, "HealthPackbtn", 4, {"pickupammo"}, &UI_Custom::pickupHealth, nullptr, 0,
         false, nullptr, 1},
        {&InputControl::Grenadeadd, "HandGrenadebtn", 2, {"pickupammo"}, &UI_Custom::pickupGrenade,
         "HandGrenades", 1, false, nullptr, 1},
    };
    const char* guns[] = {"Pistol", "M4Rifle", "AK47Rifle", "MP5Smg", "SniperRifle", "PumpShotgun", "HandGrenades"};
    for (const Item& it : items) {
        SCOPED_TRACE(it.button);
        rb::Prefs::SetInt("weapon_numbers", 1);
        load_player();
        // The panel has to be open first: an operation looks up its button by name and throws if
        // the open panel does not offer it.
        touch("boxpenal" + std::to_string(it.panel));
        // This is the holder of the item. Its child 0 is the part that can be clicked and is
        // hidden when the item is taken, while the holder itself stays active.
        rb::GameObject& button = scene().require(it.button);
        ASSERT_TRUE(button.child(0).active_self());
        // Records every gun, not just the one concerned, so that an operation changing the wrong
        // weapon is noticed.
        std::vector<int32_t> carried;
        std::vector<bool> owned;
        for (const char* g : guns) {
            carried.push_back(weapon(g).carried);
            owned.push_back(weapon(g).owned);
        }
        // Low enough that healing by 50 ends at 70, well short of the maximum, so the full amount
        // can be seen.
        player().hit_points = 20;
        Sound::clear_played();

        (input().*it.op)();

        EXPECT_EQ(Sound::played(), it.sounds);
        EXPECT_EQ(messages_shown(), (std::vector<rb::ObjectRef UI_Custom::*>{it.message}));
        EXPECT_FALSE(button.child(0).active_self());
        EXPECT_TRUE(button.active_self());
        for (size_t g = 0; g < std::size(guns); ++g) {
            const bool this_one = it.weapon && std::string(guns[g]) == it.weapon;
            EXPECT_EQ(weapon(guns[g]).carried, carried[g] + (this_one ? it.ammo : 0)) << guns[g];
            // A gun owned beforehand must stay owned; only the gun of this row may become owned.
            EXPECT_EQ(weapon(guns[g]).owned, owned[g] || (this_one && it.owns)) << guns[g];
        }
        EXPECT_EQ(player().hit_points, it.op == &InputControl::HealthPack ? 70 : 20);
        // Exactly the row's own flag may be set. With a null flag no comparison matches, so all
        // five must be false.
        for (auto f : {&InputControl::forgunchange2, &InputControl::forgunchange3, &InputControl::forgunchange4,
                       &InputControl::forgunchange5, &InputControl::forgunchange6})
            EXPECT_EQ(input().*f, f == it.flag);
        seconds(1);
        EXPECT_EQ(inventory().current_slot, it.slot);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(PickupsTest, HealthPackHealsFiftyWithinTheMaximum) {
    load_player();
    touch("boxpenal1");
    player().hit_points = 90;
    input().HealthPack();
    // 90 + 50 would be 140, so the result is cut to 100.
    EXPECT_EQ(player().hit_points, 100);
}

TEST_F(PickupsTest, AmmunitionAddsUpAndShowsItsMessageEachTime) {
    load_player();
    const int32_t start = weapon("M4Rifle").carried;
    // Panels 1 and 5 both offer M4 rounds. The third round goes back to panel 1 with its item
    // already taken, and the operation still gives 25, for 3 * 25 = 75 in total.
    for (int box : {1, 5, 1}) {
        touch("boxpenal" + std::to_string(box));
        // Hides the previous message first, so the check below proves that this call showed it
        // again.
        first<UI_Custom>().closepickeuptext();
        input().M4Ammo();
        EXPECT_TRUE(first<UI_Custom>().pickupM4Ammo->active_self());
    }
    EXPECT_EQ(weapon("M4Rifle").carried, start + 75);
}

// A button that is not there stops its operation at that step: a gun item, which hides its
// button first, gives nothing; an ammunition item, which hides it last, has given its rounds.
TEST_F(PickupsTest, MissingButtonStopsTheOperationThere) {
    rb::Prefs::SetInt("weapon_numbers", 1);
    load_player();
    touch("boxpenal2");  // offers neither the M4 nor M4 rounds
    const int32_t rounds = weapon("M4Rifle").carried;
    Sound::clear_played();
    EXPECT_THROW(input().M4Rifle(), rb::ContentError);
    EXPECT_FALSE(weapon("M4Rifle").owned);
    EXPECT_FALSE(input().forgunchange2);
    EXPECT_TRUE(messages_shown().empty());
    EXPECT_THROW(input().M4Ammo(), rb::ContentError);
    // What was done before the throw is not undone: sound, rounds and message all remain.
    EXPECT_EQ(weapon("M4Rifle").carried, rounds + 25);
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"new_itempickup"}));
    EXPECT_EQ(messages_shown(), (std::vector<rb::ObjectRef UI_Custom::*>{&UI_Custom::pickupM4Ammo}));
}

// Through a button, as in play: the fault is one line in the log and the game goes on.
TEST_F(PickupsTest, ButtonsCallTheItemsAndFaultsStayInTheLog) {
    load_player();
    touch("boxpenal1");
    scene().require("M4Ammobtn").child(0).require_component<rb::Button>().click();
    EXPECT_FALSE(scene().require("M4Ammobtn").child(0).active_self());
    // Without the HUD handle the message step fails. Unlike the direct calls above, click() does
    // not pass the exception on, so the only trace is the logged error.
    UI_CustomStatics::_instance = {};
    scene().require("HealthPackbtn").child(0).require_component<rb::Button>().click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(scene().require("HealthPackbtn").child(0).active_self());  // stopped at the message
}

TEST_F(PickupsTest, CloseButtonClosesThePanel) {
    load_player();
    touch("boxpenal6");
    input().AK47Ammo();
    Sound::clear_played();
    // The close button is found by its position in the panel, so reordering the panel's children
    // would break this line.
    scene().require("itempenal6").child(4).require_component<rb::Button>().click();
    EXPECT_FALSE(active("/HUD/ItemPanels/itempenal6"));
    // Closing also takes down the ammunition message that was still showing.
    EXPECT_TRUE(messages_shown().empty());
    EXPECT_EQ(Sound::played(), (std::vector<std::string>{"Button"}));
}

// The item buttons are the "items" the close button puts back: a second box of the same
// panel offers what the first gave.
TEST_F(PickupsTest, ClosingAPanelPutsBackItsTakenItemsForTheNextBox) {
    load_player();
    touch("boxpenal1");
    frames(1);  // the panel's close button starts now, seeing the panel's items
    for (const char* b : {"M4Ammobtn", "HealthPackbtn"}) scene().require(b).child(0).require_component<rb::Button>().click();
    ASSERT_FALSE(scene().require("M4Ammobtn").child(0).active_self());
    at("/HUD/ItemPanels/itempenal1/Close").require_component<rb::Button>().click();
    EXPECT_FALSE(active("/HUD/ItemPanels/itempenal1"));
    // The panel is opened again before the buttons are looked up, and the items must be back on
    // offer without any further step.
    touch("boxpenal1");
    for (const char* b : {"M4Ammobtn", "HealthPackbtn"}) EXPECT_TRUE(scene().require(b).child(0).active_self()) << b;
    EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
}  // namespace game::test
