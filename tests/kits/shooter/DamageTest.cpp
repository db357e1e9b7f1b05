// Character damage and its two deaths, hitscan shots on hit zones, and grenades.
#include "ShooterFixture.h"

#include "kits/shooter/Grenade.h"

namespace rb::test {
namespace {

// The tests build a small level from YAML text with arena(), run some frames, then call
// apply_damage, trigger or explode directly and read the components back. A soldier starts with
// 100 hit points, which the expected figures below count down from.
class Damage : public ShooterTest {
protected:
    // A soldier that does not fight back, so that the hits counted are the test's own.
    static std::string soldier(const std::string& name, const std::string& at, const std::string& extra = "") {
        // The extra text lands right behind the component list, so its indentation decides what it
        // is: six spaces add another component to this soldier, two spaces start a new scene
        // object.
        return "  - prefab: EnemySoldier\n    name: " + name + "\n    position: " + at +
               "\n    rotation: [0, 180, 0]\n    components:\n      - {class: NpcAI, damage: 0, sight_range: 0}\n" + extra;
    }
    // No attacker is set here. Tests that need one, or a weaker push than 40, change the returned
    // struct before applying it.
    static DamageInfo hit(float amount, bool by_player = false) {
        DamageInfo d;
        d.amount = amount;
        d.by_player = by_player;
        d.direction = {0, 0, 1};
        d.force = 40;
        return d;
    }
};

// The two hits that count take 100 to 60 and then to -10. Hit points are not clamped at zero, so
// the overshoot stays visible.
TEST_F(Damage, KillRunsTheKillHookOnceAndADeadCharacterIgnoresDamage) {
    arena(soldier("Soldier", "[0, 0, 5]"));
    frames(1);
    auto& c = on<CharacterDamage>("/Soldier");
    int kills = 0;
    // The hook must run inside apply_damage itself: the kill count is compared right after the
    // call, with no frame in between.
    ShooterHooks::character_killed.push_back([&](CharacterDamage& who, const DamageInfo& info) {
        ++kills;
        EXPECT_EQ(&who, &c);
        EXPECT_LE(who.hit_points, 0) << "after the damage is applied";
        EXPECT_FLOAT_EQ(info.amount, 70);
    });
    EXPECT_TRUE(c.apply_damage(hit(40)));
    EXPECT_FLOAT_EQ(c.hit_points, 60);
    EXPECT_EQ(kills, 0);
    EXPECT_TRUE(c.apply_damage(hit(70)));
    EXPECT_TRUE(c.dead);
    EXPECT_EQ(kills, 1);
    // A refused hit returns false. Had it been applied, the hit points would read -80 and the hook
    // would have run twice.
    EXPECT_FALSE(c.apply_damage(hit(70)));
    EXPECT_FLOAT_EQ(c.hit_points, -10) << "a dead character takes no more damage";
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(on<NpcAI>("/Soldier").enabled()) << "the dead do not think";
}

TEST_F(Damage, StartHookRunsOnceBeforeTheFirstFrameAndAFaultyHookDoesNotStopTheDeath) {
    std::vector<std::string> started;
    // Names are collected in a list, not just counted, so that both a repeated call and a wrong
    // order would show.
    ShooterHooks::character_start.push_back([&](CharacterDamage& c) { started.push_back(c.game_object().name()); });
    // This hook throws in the middle of the death. The error has to end up in the log while the
    // death carries on to its end.
    ShooterHooks::character_killed.push_back([](CharacterDamage&, const DamageInfo&) {
        throw ContentError("LevelHandler._instance is empty");
    });
    // The empty body list gives A the plain death, which removes the object. That makes the
    // finished death easy to see through the reference taken below.
    arena(soldier("A", "[0, 0, 5]", "      - {class: CharacterDamage, ragdoll_bodies: []}\n") + soldier("B", "[3, 0, 5]"));
    EXPECT_TRUE(started.empty());
    // Three frames, not one, so that a start hook repeated on a later frame would add names to the
    // list.
    frames(3);
    EXPECT_EQ(started, (std::vector<std::string>{"A", "B"}));
    ObjectRef a = object("/A");
    on<CharacterDamage>("/A").apply_damage(hit(200));
    frames(1);
    EXPECT_TRUE(logged("LevelHandler._instance is empty"));
    EXPECT_FALSE(a) << "the kit's own death still happened";
}

// The number of listed parts that really have a body decides the death: two or more give a ragdoll
// that stays, fewer remove the soldier.
TEST_F(Damage, FewerThanTwoRagdollBodiesDieDownOnlyPlainly) {
    struct Case {
        const char* bodies;
        bool ragdoll;
    } cases[] = {{"[./Legs, ./Torso, ./Head]", true}, {"[./Torso, ./Head]", true}, {"[./Torso]", false}, {"[]", false},
                 {"[./Marker, ./KillCam]", false}};  // objects without bodies do not count
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        // The last round's hook holds a reference to a ragdoll_hooks variable that has since gone
        // out of scope, so it must be dropped before another soldier dies.
        ShooterHooks::clear();
        arena(soldier("Soldier", "[0, 0, 5]", std::string("      - {class: CharacterDamage, ragdoll_bodies: ") + c.bodies + "}\n"));
        frames(1);
        int ragdoll_hooks = 0;
        ShooterHooks::ragdoll_death.push_back([&](CharacterDamage&) {
            ++ragdoll_hooks;
            // This only looks at the moment the hook runs. The check after the frame then wants
            // exactly one death sound, so the order is ragdoll first, sound second.
            EXPECT_EQ(std::count(Sound::played().begin(), Sound::played().end(), "death"), 0) << "the sound comes after";
        });
        // Played sounds pile up across rounds, and the count of one below holds only for a list
        // emptied before each death.
        Sound::clear_played();
        // This local hides the fixture's soldier() helper for the rest of the round. It reads as
        // false once the object has been destroyed.
        ObjectRef soldier = object("/Soldier");
        on<CharacterDamage>("/Soldier").apply_damage(hit(500));
        EXPECT_TRUE(soldier) << "still there for the rest of the frame";
        frames(1);
        EXPECT_EQ(bool(soldier), c.ragdoll) << (c.ragdoll ? "a ragdoll stays" : "plain death removes it");
        EXPECT_EQ(ragdoll_hooks, c.ragdoll ? 1 : 0);
        EXPECT_EQ(std::count(Sound::played().begin(), Sound::played().end(), "death"), 1);
        if (c.ragdoll) {
            // Torso and Head are the parts listed in both ragdoll cases. Legs is missing from the
            // second list, so it is not checked.
            for (const char* part : {"/Soldier/Torso", "/Soldier/Head"}) {
                EXPECT_FALSE(object(part)->get_component<Rigidbody>()->is_kinematic) << part << " let go";
                EXPECT_EQ(object(part)->tag(), "Untagged") << part << " no longer a hit zone";
            }
        }
    }
}

TEST_F(Damage, ARagdollFallsUnderPhysicsAndStays) {
    arena(soldier("Soldier", "[0, 0, 5]"));
    frames(1);
    // The standing height is read before the death, as the fall is measured against it.
    float torso = object("/Soldier/Torso")->transform().position().y;
    DamageInfo pistol_shot = hit(500);
    pistol_shot.force = 3;  // even a light hit brings it down
    on<CharacterDamage>("/Soldier").apply_damage(pistol_shot);
    seconds(3);
    ASSERT_TRUE(object("/Soldier"));
    float y = object("/Soldier/Torso")->transform().position().y;
    EXPECT_LT(y, torso - 0.5f) << "the body falls";
    EXPECT_GT(y, 0.0f) << "onto the ground, not through it";
    EXPECT_TRUE(on<CharacterDamage>("/Soldier").ragdoll);
}

// Two separate rules can freeze the remains. A limit of 30 s leaves only the rest rule to act by
// 2.5 s, while a limit of 0.5 s ends the fall early.
TEST_F(Damage, RagdollRemainsAreFrozenOnceAtRestOrAfterTheirSettleTime) {
    struct Case {
        const char* what;
        const char* settle_time;
        float frozen_by;  // seconds after the death
    } cases[] = {
        // Half a second below sleeping speed: sooner than the two seconds physics waits
        // before it lets a body sleep (3.5 s after the death here).
        {"at rest before the limit", "30", 2.5f},
        {"still moving at the limit", "0.5", 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arena(soldier("Soldier", "[0, 0, 5]",
                      std::string("      - {class: CharacterDamage, settle_time: ") +
                          c.settle_time + "}\n"));
        frames(1);
        auto& dead = on<CharacterDamage>("/Soldier");
        DamageInfo shot = hit(500);
        shot.force = 3;
        dead.apply_damage(shot);
        seconds(0.3f);
        // This early check keeps the later one honest: at 0.3 s even the 0.5 s limit has not run
        // out, so a body frozen straight at death would fail here.
        EXPECT_FALSE(dead.settled) << "the bodies are still falling";
        // The 0.3 s already run count towards the deadline, so the first case waits 2.2 s more and
        // the second 0.8 s.
        seconds(c.frozen_by - 0.3f);
        ASSERT_TRUE(dead.settled);
        const Vec3 torso = object("/Soldier/Torso")->transform().position();
        // Frozen means that the parts have lost their colliders, not merely that they lie still.
        for (const char* part : {"/Soldier/Legs", "/Soldier/Torso", "/Soldier/Head"})
            EXPECT_FALSE(object(part)->collider) << part << " has left the physics";
        seconds(2);
        // The comparison is exact on purpose, since a part that has left the physics must not
        // drift at all in two seconds.
        EXPECT_EQ(object("/Soldier/Torso")->transform().position(), torso) << "frozen where it lay";
        EXPECT_GT(torso.y, 0.0f);
    }
}

// A remains_time of 0 means no limit, not instant removal.
TEST_F(Damage, RemainsSinkAndLeaveAfterTheirTimeOrStayWithoutOne) {
    struct Case {
        const char* what;
        const char* remains_time;
        bool leaves;
    } cases[] = {
        {"after 6 s", "6", true},
        {"kept for the level", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arena(soldier("Soldier", "[0, 0, 5]",
                      std::string("      - {class: CharacterDamage, settle_time: 1, remains_time: ") + c.remains_time + "}\n"));
        frames(1);
        // The reference outlives the soldier, but the component reference below does not. After
        // the removal only soldier_ref may be used.
        ObjectRef soldier_ref = object("/Soldier")->ref();
        auto& dead = on<CharacterDamage>("/Soldier");
        DamageInfo shot = hit(500);
        shot.force = 3;
        dead.apply_damage(shot);
        // This stops half a second short of the 6 s limit. With a settle_time of 1 s the remains
        // have long been frozen, so the torso height read next is a resting height.
        seconds(5.5f);
        ASSERT_TRUE(soldier_ref.get()) << "still there before its time";
        EXPECT_FALSE(dead.sinking);
        const float torso = object("/Soldier/Torso")->transform().position().y;
        // This brings the time to 6.5 s plus half the sink time after the death, about half a
        // second past the middle of the sinking. The remains are still there at that point only
        // while the sink time is longer than one second.
        seconds(1.0f + CharacterDamage::k_remains_sink_time * 0.5f);
        if (!c.leaves) {
            ASSERT_TRUE(soldier_ref.get());
            EXPECT_FLOAT_EQ(object("/Soldier/Torso")->transform().position().y, torso) << "kept where it lay";
            continue;
        }
        ASSERT_TRUE(soldier_ref.get()) << "on its way out";
        EXPECT_TRUE(dead.sinking);
        const float half_way = object("/Soldier/Torso")->transform().position().y;
        // The torso is measured although it is a child object: the parts must go down with the
        // root, not stay behind on the ground.
        EXPECT_LT(half_way, torso - 0.3f) << "the remains sink, all parts with the root";
        EXPECT_GT(half_way, torso - CharacterDamage::k_remains_sink_depth);
        // Another full sink time goes well past the end of the sinking, so the removal does not
        // hang on an exact frame.
        seconds(CharacterDamage::k_remains_sink_time);
        EXPECT_FALSE(soldier_ref.get()) << "gone from the level";
    }
}

// A pistol shot takes 30, scaled by the zone it hits: the torso leaves 70, the head takes 75 and
// leaves 25, the legs take 22.5 and leave 77.5. The last two cases leave all 100.
TEST_F(Damage, ShotsDamageFleshWithinRangeAndHeadsMore) {
    struct Case {
        const char* what;
        const char* aim;  // the part aimed at
        float distance;
        float range;
        float hp_after;
    } cases[] = {
        {"body in range", "Torso", 10, 60, 70},
        {"head in range", "Head", 10, 60, 25},   // 30 x 2.5
        {"legs in range", "Legs", 10, 60, 77.5f},
        {"body out of range", "Torso", 10, 8, 100},
        {"behind cover", "Torso", 10, 60, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cover stands at z 5, half way to the soldier at z 10. The wall alone makes the
        // difference, as aim, distance and range equal those of the first case.
        std::string extra = std::string(c.what) == "behind cover"
                                ? "  - {name: Cover, position: [0, 1, 5], scale: [3, 2, 0.3], collider: {shape: box}}\n"
                                : "";
        arena("  - prefab: Player\n    name: Player\n    position: [0, 0, 0]\n    components:\n"
              "      - {class: WeaponInventory, first_weapon: 1, starting_weapons: [1]}\n" +
              soldier("Soldier", "[0, 0, " + std::to_string(c.distance) + "]") + extra);
        auto& player = on<FpsPlayer>("/Player");
        auto& inv = on<WeaponInventory>("/Player");
        seconds(0.5);
        Weapon* pistol = inv.current_weapon();
        ASSERT_TRUE(pistol);
        // The range is set on the live weapon, so a single level text serves both the 60 m and the
        // 8 m case.
        pistol->range = c.range;
        pistol->spread_hip = pistol->spread_max = 0;  // dead on, so the case is about range and zones
        // The aim is the centre of the part's collider, because the shot has to meet the collider.
        player.look_at(collider_centre(*object(std::string("/Soldier/") + c.aim)));
        EXPECT_TRUE(pistol->trigger(true));
        // A round is spent whether or not the shot hurts anyone, so the count is the same in all
        // five cases.
        EXPECT_EQ(pistol->magazine, 6);
        EXPECT_FLOAT_EQ(on<CharacterDamage>("/Soldier").hit_points, c.hp_after);
    }
}

TEST_F(Damage, ShotsThatMissFleshHurtNobodyAndPushLooseBodies) {
    // The soldier stands 3 m to the side of the line from player to crate, so a drop in its hit
    // points could not come from a straight shot.
    arena("  - prefab: Player\n    name: Player\n    components:\n"
          "      - {class: WeaponInventory, first_weapon: 2, starting_weapons: [2]}\n" +
          soldier("Soldier", "[3, 0, 8]") +
          "  - {name: Crate, position: [0, 0.5, 6], collider: {shape: box}, components: [{class: Rigidbody, mass: 2}]}\n");
    auto& player = on<FpsPlayer>("/Player");
    seconds(0.5);
    Weapon* m4 = on<WeaponInventory>("/Player").current_weapon();
    m4->spread_hip = m4->spread_max = 0;
    player.look_at(collider_centre(*object("/Crate")));
    EXPECT_TRUE(m4->trigger(true));
    // The push shows up as movement only once physics has stepped, so a few frames must pass
    // before the position is read.
    frames(3);
    // The crate starts at z 6, and a millimetre of travel away from the player is enough.
    EXPECT_GT(object("/Crate")->transform().position().z, 6.001f) << "knocked back";
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Soldier").hit_points, 100);
}

// Both soldiers die from the same 200 damage, but only the death dealt by the player may raise the
// kill count.
TEST_F(Damage, PlayerKillsCountAndTheKillHookKnowsWhoDealtIt) {
    arena("  - prefab: Player\n    name: Player\n" + soldier("A", "[0, 0, 6]") + soldier("B", "[4, 0, 6]"));
    frames(1);
    std::vector<bool> by_player;
    // The flags are kept in order of death, so the list also shows which kill was credited.
    ShooterHooks::character_killed.push_back([&](CharacterDamage&, const DamageInfo& i) { by_player.push_back(i.by_player); });
    DamageInfo mine = hit(200, true);
    mine.attacker = object("/Player")->ref();
    on<CharacterDamage>("/A").apply_damage(mine);
    on<CharacterDamage>("/B").apply_damage(hit(200, false));
    EXPECT_EQ(by_player, (std::vector<bool>{true, false}));
    EXPECT_EQ(on<FpsPlayer>("/Player").kills, 1);
}

TEST_F(Damage, GrenadeDamageFallsOffWithDistanceAndStopsAtWalls) {
    // Near and Far are in the open at 2 m and 5 m and Outside is at 9 m. Sheltered is at 5 m like
    // Far, but behind a wall. The 60 s fuse keeps the grenade from going off before the test calls
    // explode().
    arena(soldier("Near", "[0, 0, 2]") + soldier("Far", "[0, 0, -5]") + soldier("Outside", "[-9, 0, 0]") +
          soldier("Sheltered", "[5, 0, 0]") +
          "  - {name: Wall, position: [3, 1.5, 0], scale: [0.4, 3, 4], collider: {shape: box}}\n"
          "  - prefab: HandGrenade\n    name: Grenade\n    position: [0, 0.1, 0]\n"
          "    components: [{class: Grenade, fuse: 60}]\n");
    frames(1);
    Grenade& g = on<Grenade>("/Grenade");
    // Distances are measured from a point 0.1 above the grenade, not from its own position.
    Vec3 at = g.transform().position() + Vec3{0, 0.1f, 0};
    // The nearest hit zone of each soldier decides.
    auto expected = [&](const char* who) {
        // This starts larger than any distance in the level, so the first part measured replaces
        // it.
        float best = 1e9f;
        for (const char* part : {"Legs", "Torso", "Head"})
            best = std::min(best, distance(at, collider_centre(*object(std::string("/") + who + "/" + part))));
        return 100 - g.damage_at(best);
    };
    // Both figures are worked out before the blast, while the soldiers still stand where it will
    // find them.
    float near_hp = expected("Near"), far_hp = expected("Far");
    // The result counts soldiers, not hit zones: each of the two has three zones but counts once.
    EXPECT_EQ(g.explode(), 2);
    EXPECT_NEAR(on<CharacterDamage>("/Near").hit_points, near_hp, 1e-3);
    EXPECT_NEAR(on<CharacterDamage>("/Far").hit_points, far_hp, 1e-3);
    EXPECT_LT(near_hp, far_hp);
    EXPECT_GT(far_hp, 0);
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Outside").hit_points, 100) << "beyond the radius";
    EXPECT_FLOAT_EQ(on<CharacterDamage>("/Sheltered").hit_points, 100) << "the wall takes it";
    // The grenade object lasts until the end of the frame, so calling it again is still valid
    // here. The second call must do nothing and report nobody hurt.
    EXPECT_EQ(g.explode(), 0) << "once";
    frames(1);
    EXPECT_EQ(object("/Grenade"), nullptr);
}

// The fuse is 3 s. The test looks once at about one second, in flight, and once shortly after the
// fuse has run out.
TEST_F(Damage, AThrownGrenadeFliesAnArcAndExplodesAfterItsFuse) {
    // A wall behind the target keeps the grenade from rolling away from it.
    arena("  - prefab: Player\n    name: Player\n    components:\n      - {class: WeaponInventory, starting_grenades: 1}\n" +
          soldier("Target", "[0, 0, 8]") + "  - {name: Backstop, position: [0, 1.5, 10], scale: [8, 3, 0.4], collider: {shape: box}}\n");
    auto& player = on<FpsPlayer>("/Player");
    auto& inv = on<WeaponInventory>("/Player");
    seconds(0.5);
    // Aiming at a point 2.5 m up, above the target, gives the throw its upward start.
    player.look_at({0, 2.5f, 8});
    ASSERT_TRUE(inv.throw_grenade());
    EXPECT_EQ(inv.current_grenade()->carried, 0);
    GameObject* thrown = nullptr;
    Engine::get().scene()->for_each_object([&](GameObject& o) {
        // The name alone is not enough: the active check leaves out any switched-off object that
        // is also called HandGrenade.
        if (o.name() == "HandGrenade" && o.active_in_hierarchy()) thrown = &o;
    });
    ASSERT_TRUE(thrown);
    // The plain pointer would dangle once the grenade is gone, so everything after the first frame
    // goes through this reference.
    ObjectRef ref = thrown;
    float start_y = thrown->transform().position().y, top = start_y;
    // Sixty frames are about one second. The height is sampled each frame because the top of the
    // arc lies somewhere between start and end.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (ref) top = std::max(top, ref->transform().position().y);
    }
    EXPECT_GT(top, start_y + 0.2f) << "lobbed upwards first";
    ASSERT_TRUE(ref) << "not before its fuse";
    EXPECT_GT(ref->transform().position().z, 3) << "carried forward";
    EXPECT_LT(ref->transform().position().z, 10) << "and not through the wall";
    // Together with the first second this makes about 3.2 s, just past the fuse.
    seconds(2.2);
    EXPECT_FALSE(ref) << "gone after 3 s";
    auto& target = on<CharacterDamage>("/Target");
    EXPECT_LT(target.hit_points, 100);
    // The last hit must carry the blast as its cause and the thrower's side, even though the
    // damage came seconds after the throw.
    EXPECT_TRUE(target.last_hit().explosion);
    EXPECT_TRUE(target.last_hit().by_player);
}

}  // namespace
}  // namespace rb::test
