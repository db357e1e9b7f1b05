// Guns in the hand: magazines and reloads, fire modes and cadence, spread, recoil, zoom,
// the knife, and the ammunition display.
#include "ShooterFixture.h"

#include "engine/scene/SceneComponents.h"
#include "engine/ui/Widgets.h"
#include "kits/shooter/AmmoDisplay.h"

namespace rb::test {
namespace {

// The three pointers reach into the scene that hold() built last, so a test must call hold()
// before using them and again take fresh ones whenever it builds another scene.
class Guns : public ShooterTest {
protected:
    FpsPlayer* player = nullptr;
    PlayerInput* input = nullptr;
    WeaponInventory* inv = nullptr;

    // Builds a scene with a player who carries all the guns and starts with the one in the given
    // slot. The extra text is joined on after the player, so it must be indented like any other
    // entry under `objects:`. Thirty frames run before the current weapon is read, which gives the
    // scene time to start and the gun time to come up.
    Weapon& hold(int slot, const std::string& extra = "") {
        arena("  - prefab: Player\n    name: Player\n    components:\n      - {class: WeaponInventory, first_weapon: " +
              std::to_string(slot) + ", starting_weapons: [1, 2, 3, 4, 5, 6]}\n" + extra);
        player = &on<FpsPlayer>("/Player");
        input = &on<PlayerInput>("/Player");
        inv = &on<WeaponInventory>("/Player");
        seconds(0.5);
        return *inv->current_weapon();
    }
};

TEST_F(Guns, ReloadFillsTheMagazineFromWhatIsCarriedAfterItsTime) {
    struct Case {
        // Loading 3 + 90 takes the 27 missing rounds, which leaves 30 and 63. With 0 + 10 only ten
        // can be moved. A full magazine, or nothing carried, must not start a reload at all.
        int32_t magazine, carried, after_mag, after_carried;
    } cases[] = {{3, 90, 30, 63}, {0, 10, 10, 0}, {30, 90, 30, 90}, {12, 0, 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.magazine) + " + " + std::to_string(c.carried));
        Weapon& m4 = hold(2);
        m4.magazine = c.magazine;
        m4.carried = c.carried;
        bool starts = c.magazine < 30 && c.carried > 0;
        press(*input, &PlayerInput::reloadPress);
        EXPECT_EQ(m4.reloading, starts);
        // Stops about a tenth of a second short of the end, and the 0.2 s further down steps over
        // it. The two checks thus pin the refill to reload_time from both sides.
        seconds(m4.reload_time - 0.1);
        EXPECT_EQ(m4.magazine, c.magazine) << "nothing before the reload is done";
        // The trigger is tried only during a reload. In the other cases the gun has rounds and is
        // ready, so a shot could go off and upset the counts checked below.
        if (starts) {
            EXPECT_FALSE(m4.trigger(true)) << "no shots while reloading";
        }
        seconds(0.2);
        EXPECT_FALSE(m4.reloading);
        EXPECT_EQ(m4.magazine, c.after_mag);
        EXPECT_EQ(m4.carried, c.after_carried);
    }
}

TEST_F(Guns, SwitchingAwayCancelsAReload) {
    Weapon& m4 = hold(2);
    m4.magazine = 5;
    press(*input, &PlayerInput::reloadPress);
    press(*input, &PlayerInput::selectWeap1Press);
    // The wait gives a reload that went on behind the other gun time to show in the counts, which
    // must stay at 5 and 90.
    seconds(3);
    EXPECT_FALSE(m4.reloading);
    EXPECT_EQ(m4.magazine, 5);
    EXPECT_EQ(m4.carried, 90);
}

TEST_F(Guns, AnEmptyGunReloadsOnTheTriggerOrClicksWhenNothingIsLeft) {
    Weapon& pistol = hold(1);
    pistol.magazine = 0;
    // The pull on an empty magazine gives no shot but starts the reload, because rounds are still
    // carried.
    EXPECT_FALSE(pistol.trigger(true));
    EXPECT_TRUE(pistol.reloading);
    seconds(2);
    EXPECT_EQ(pistol.magazine, 7);
    pistol.magazine = 0;
    pistol.carried = 0;
    // The record is compared as a whole below, so the sounds of the first half have to go first.
    Sound::clear_played();
    EXPECT_FALSE(pistol.trigger(true));
    EXPECT_FALSE(pistol.reloading);
    EXPECT_EQ(Sound::played(), std::vector<std::string>{"empty"});
}

TEST_F(Guns, FireModesDecideHowManyShotsATriggerPullGives) {
    Weapon& m4 = hold(2);
    struct Case {
        FireMode mode;
        bool hold;      // fire held for a second, or pressed once
        // One second holds 1 / 0.08 = 12.5 intervals, so 12 or 13 shots are both right once times
        // fall on frames. Semi gives one shot however long fire is held, and a burst gives its
        // three even though fire is let go after one frame.
        int shots_min, shots_max;
    } cases[] = {
        {FireMode::automatic, true, 12, 13},  // 0.08 s apart for one second
        {FireMode::semi, true, 1, 1},
        {FireMode::burst, false, 3, 3},
    };
    for (const Case& c : cases) {
        m4.fire_mode = c.mode;
        m4.magazine = 30;
        // The counter runs on from one mode to the next, so each case measures the difference.
        int before = m4.shots_fired;
        input->firePress = true;
        input->fireHold = true;
        // The press lasts exactly one frame while the hold may go on. Leaving the press set would
        // look like a new pull in each frame.
        frames(1);
        input->firePress = false;
        input->fireHold = c.hold;
        seconds(1);
        input->fireHold = false;
        // Lets the gun come to rest, so that no shot of this mode is counted for the next.
        seconds(0.5);
        int shots = m4.shots_fired - before;
        EXPECT_GE(shots, c.shots_min) << static_cast<int>(c.mode);
        EXPECT_LE(shots, c.shots_max) << static_cast<int>(c.mode);
        EXPECT_EQ(m4.magazine, 30 - shots);
    }
    // "Fire Mode" cycles through the modes the gun has.
    m4.fire_mode = FireMode::semi;
    press(*input, &PlayerInput::fireModePress);
    EXPECT_EQ(m4.fire_mode, FireMode::automatic);
    press(*input, &PlayerInput::fireModePress);
    EXPECT_EQ(m4.fire_mode, FireMode::burst);
    press(*input, &PlayerInput::fireModePress);
    EXPECT_EQ(m4.fire_mode, FireMode::semi);
    // The sniper is cycled while still in its slot, not in the hand, so the call goes straight to
    // the weapon instead of through the input.
    Weapon* sniper = inv->weapon_in_slot(5);
    sniper->cycle_fire_mode();
    EXPECT_EQ(sniper->fire_mode, FireMode::semi) << "a bolt action has one mode";
}

TEST_F(Guns, SpreadGrowsWithMovementAndFiringAndShrinksWhenAiming) {
    Weapon& m4 = hold(2);
    frames(1);
    float still = m4.spread;
    EXPECT_NEAR(still, m4.spread_hip, 1e-3f);
    input->moveY = 1;
    seconds(1);
    float moving = m4.spread;
    input->moveY = 0;
    // The movement part has to fade before aiming starts, or it would be mixed into the aimed
    // value.
    seconds(1);
    input->zoomHold = true;
    seconds(0.5);
    float aimed = m4.spread;
    EXPECT_GT(moving, still + 1);
    EXPECT_LT(aimed, still * 0.5f);
    // Each shot blooms the spread and kicks the view up; both settle again.
    float pitch = std::asin(player->aim_direction().y);
    // The shots are not counted here. It is enough that the spread has grown by more than 0.5 and
    // the view has risen by more than 0.02 radians, about 1.1 degrees.
    for (int i = 0; i < 5; ++i) m4.trigger(true);
    frames(1);
    EXPECT_GT(m4.spread, aimed + 0.5f);
    EXPECT_GT(std::asin(player->aim_direction().y), pitch + 0.02f);
    seconds(2);
    // The zoom is still held, so the spread settles at the aimed value and not at the one from the
    // hip.
    EXPECT_NEAR(m4.spread, aimed, 1e-3f);
}

TEST_F(Guns, AimingDownTheSightsNarrowsTheView) {
    hold(5);
    auto& cam = on<Camera>("/Player/MainCamera");
    float hip = cam.field_of_view;
    input->zoomHold = true;
    seconds(1);
    EXPECT_NEAR(cam.field_of_view, 15, 0.5f) << "the sniper's scope";
    input->zoomHold = false;
    seconds(1);
    EXPECT_NEAR(cam.field_of_view, hip, 0.5f);
}

TEST_F(Guns, TheKnifeStrikesOnlyWhatIsWithinReach) {
    // Close stands 1.2 m from the origin, and Away at (4, 3) is 5 m from it. Both are aimed at
    // directly, so distance alone decides.
    Weapon& knife = hold(0, "  - prefab: EnemySoldier\n    name: Close\n    position: [0, 0, 1.2]\n    rotation: [0, 180, 0]\n"
                            "  - prefab: EnemySoldier\n    name: Away\n    position: [4, 0, 3]\n    rotation: [0, 180, 0]\n");
    ASSERT_EQ(knife.kind, WeaponKind::melee);
    player->look_at(collider_centre(*object("/Close/Torso")));
    press(*input, &PlayerInput::firePress);
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Close").hit_points, 100 - knife.damage);
    player->look_at(collider_centre(*object("/Away/Torso")));
    // Without this pause a strike held back by the knife's own delay would look the same as one
    // that fell short.
    seconds(1);
    press(*input, &PlayerInput::firePress);
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Away").hit_points, 100);
    // The quick melee strikes from any gun.
    press(*input, &PlayerInput::selectWeap2Press);
    seconds(1);
    player->look_at(collider_centre(*object("/Close/Torso")));
    press(*input, &PlayerInput::meleePress);
    // The second hit takes the knife's damage although another gun is in the hand.
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Close").hit_points, 100 - 2 * knife.damage);
}

TEST_F(Guns, TheAmmoDisplayWritesOnlyWhenTheCountsChange) {
    hold(2, "  - name: Label\n    components: [{class: Text}]\n"
            "  - name: Hud\n    components: [{class: AmmoDisplay, text: /Label}]\n");
    auto& display = on<AmmoDisplay>("/Hud");
    auto& label = on<Text>("/Label");
    std::vector<std::string> refreshes;
    ShooterHooks::ammo_refreshed.push_back([&](AmmoDisplay&, const std::string& t) { refreshes.push_back(t); });
    frames(3);
    EXPECT_EQ(label.text, "Ammo : 30 / 90");
    EXPECT_TRUE(refreshes.empty()) << "written once at start, before the hook was added";
    inv->current_weapon()->trigger(true);
    // Three frames pass but only one line may be written, since the count changes once, from 30 to
    // 29.
    frames(3);
    EXPECT_EQ(refreshes, std::vector<std::string>{"Ammo : 29 / 90"});
    display.shows_magazines = false;
    display.set_enabled(false);
    display.set_enabled(true);  // enabled again: the first refresh always writes
    EXPECT_EQ(display.last_magazine, AmmoDisplay::k_unset);
    // With magazines hidden the text carries only the 90 rounds in reserve, and this write is the
    // second the hook sees.
    frames(1);
    EXPECT_EQ(label.text, "Ammo : 90");
    EXPECT_EQ(refreshes.size(), 2u);
}

}  // namespace
}  // namespace rb::test
