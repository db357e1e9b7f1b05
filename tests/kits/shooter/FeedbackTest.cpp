// What the fight reports for the player to see: effects from shots and explosions, the
// hit marker, damage directions and the kill feed.
#include "ShooterFixture.h"

#include <cstring>

#include "kits/shooter/Feedback.h"

namespace rb::test {
namespace {

// Feedback keeps one shared state for the whole program, which these tests read directly.
class FightFeedback : public ShooterTest {
protected:
    // Decals, particles and marks would otherwise carry over from the test before, and checks on
    // fixed slots such as decals[0] would fail.
    void SetUp() override {
        ShooterTest::SetUp();
        Feedback::reset();
    }
    // Particles stay in their pool slots after they fade, so the live ones are those whose fade is
    // still above zero. Particles run on game time, while the hit marker is read on unscaled time.
    static int live_particles() {
        int n = 0;
        float now = static_cast<float>(Time::time());
        for (const Particle& p : Feedback::state().particles) n += Feedback::fade(p.born, p.life, now) > 0;
        return n;
    }
};

TEST_F(FightFeedback, ThePlayersShotsLeaveHolesSparksAndAHitMarkerThatFade) {
    arena("  - prefab: Player\n    name: Player\n    components:\n"
          "      - {class: WeaponInventory, first_weapon: 2, starting_weapons: [1, 2]}\n"
          "  - name: Wall\n    position: [0, 1.5, 8]\n    scale: [6, 3, 0.4]\n"
          "    mesh: {shape: box, color: [0.6, 0.5, 0.4]}\n    collider: {shape: box}\n"
          "  - prefab: EnemySoldier\n    name: Enemy\n    position: [0, 0, 4]\n    rotation: [0, 180, 0]\n");
    seconds(0.5);
    auto& inv = on<WeaponInventory>("/Player");
    auto& player = on<FpsPlayer>("/Player");
    // At the wall (past the enemy's side): a hole in it, dust, no hit marker.
    player.look_at(Vec3{2.5f, 1.5f, 7.8f});
    frames(1);
    ASSERT_TRUE(inv.current_weapon()->trigger(true));
    // This refers to the live state and is not a copy, so the later checks through it see what the
    // second shot changed.
    const FeedbackState& fb = Feedback::state();
    EXPECT_EQ(fb.decals[0].surface, Surface::wall);
    EXPECT_NEAR(fb.decals[0].point.z, 7.8f, 0.05f);
    EXPECT_GT(live_particles(), 5);
    EXPECT_EQ(Feedback::hit_marker(static_cast<float>(Time::unscaled_time())), 0.0f);
    // At the enemy's head: the head marker, and no hole in flesh.
    GameObject* head = nullptr;
    // Heads are found by their hit zone flag, not by object name. There is one soldier in the
    // level, so there is one match.
    for (GameObject* o : Engine::get().scene()->find_all_with_tag("Flesh"))
        if (auto* z = o->get_component<HitZone>(); z && z->head) head = o;
    ASSERT_NE(head, nullptr);
    player.look_at(collider_centre(*head));
    frames(1);
    ASSERT_TRUE(inv.current_weapon()->trigger(true));
    EXPECT_GT(Feedback::hit_marker(static_cast<float>(Time::unscaled_time())), 0.9f);
    EXPECT_TRUE(fb.hit_head);
    // The wall shot used slot 0 and moved the index to 1. It is still 1, so the shot at the head
    // left no decal.
    EXPECT_EQ(fb.next_decal, 1);
    // Everything fades: the marker in a quarter second, the particles in about one, the
    // hole after its life.
    seconds(1.5);
    EXPECT_EQ(Feedback::hit_marker(static_cast<float>(Time::unscaled_time())), 0.0f);
    EXPECT_EQ(live_particles(), 0);
    EXPECT_GT(Feedback::fade(fb.decals[0].born, Feedback::k_decal_life, static_cast<float>(Time::time())), 0.5f);
    // A full decal life on top of the 1.5 s already passed puts the hole beyond its end, where the
    // fade must be exactly zero.
    seconds(Feedback::k_decal_life);
    EXPECT_EQ(Feedback::fade(fb.decals[0].born, Feedback::k_decal_life, static_cast<float>(Time::time())), 0.0f);
}

// The pools are rings: an index runs through the slots and starts again at 0, so nothing grows
// however long the fight lasts.
TEST_F(FightFeedback, PoolsStayFixedAndTheNewestReplaceTheOldest) {
    // The impact numbered k_decals is the first to wrap and overwrites slot 0. Four more follow
    // it, which leaves the index at 5, and the x coordinate tells which impact a slot holds.
    for (int i = 0; i < FeedbackState::k_decals + 5; ++i)
        Feedback::impact({static_cast<float>(i), 0, 0}, {0, 1, 0}, Surface::ground);
    const FeedbackState& fb = Feedback::state();
    EXPECT_EQ(fb.next_decal, 5);
    EXPECT_EQ(fb.decals[0].point.x, static_cast<float>(FeedbackState::k_decals));  // the first went
    for (int i = 0; i < 500; ++i) Feedback::explosion({0, 0, 0}, 7);
    EXPECT_LT(fb.next_particle, FeedbackState::k_particles);
    for (int i = 0; i < 10; ++i) Feedback::kill("You", "A very long soldier name that does not fit the line at all", true);
    // A line that is too long is cut to the buffer, and its length must leave room for the closing
    // zero.
    EXPECT_LT(std::strlen(fb.kills[0].text), sizeof fb.kills[0].text);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(std::string(fb.kills[0].text).rfind("You  [head]  A very", 0), 0u);
}

TEST_F(FightFeedback, ShakeAndFlashFallOffWithDistance) {
    struct Case {
        float distance;
        bool shakes, flashes;
    };
    // The flash gives out somewhere between 20 m and 40 m, the shake between 40 m and 70 m, so at
    // 40 m the view shakes without a flash.
    const Case cases[] = {{3, true, true}, {20, true, true}, {40, true, false}, {70, false, false}};
    for (const Case& c : cases) {
        Feedback::reset();
        Feedback::set_view({0, 1.7f, 0}, {0, 0, 1});
        Feedback::explosion({0, 0, c.distance}, 7);
        float now = static_cast<float>(Time::unscaled_time());
        // The shake is read shortly after the blast and both axes are added up, as one of them may
        // be near zero at that moment.
        Vec2 s = Feedback::shake(now + 0.05f);
        EXPECT_EQ(std::fabs(s.x) + std::fabs(s.y) > 0.01f, c.shakes) << c.distance;
        EXPECT_EQ(Feedback::state().flash_strength > 0, c.flashes) << c.distance;
        EXPECT_EQ(Feedback::shake(now + Feedback::k_shake_life + 0.01f).x, 0.0f);
    }
    // Nearer is stronger.
    Feedback::reset();
    Feedback::explosion({0, 0, 5}, 7);
    float near = Feedback::state().shake_strength;
    Feedback::reset();
    Feedback::explosion({0, 0, 30}, 7);
    // A blast at 5 m has to shake more than twice as hard as one at 30 m, so a barely noticeable
    // falloff would not pass.
    EXPECT_GT(near, Feedback::state().shake_strength * 2);
}

TEST_F(FightFeedback, DamageMarksPointToTheAttackerFromTheView) {
    Feedback::set_view({0, 1.7f, 0}, {0, 0, 1});
    struct Case {
        Vec3 from;
        float bearing;
    };
    // The view looks along +z, so 0 is straight ahead, positive bearings are to the right and
    // negative ones to the left.
    const Case cases[] = {{{0, 1, 10}, 0}, {{10, 1, 0}, 90}, {{-10, 1, 0}, -90}, {{0, 1, -10}, 180}};
    for (const Case& c : cases) {
        Feedback::player_hurt(c.from, 10, 100);
        // The index points at the slot to be written next. Adding 3 modulo 4 steps back by one in
        // the ring of four, so an index of 0 gives slot 3, the newest mark.
        const DamageMark& m = Feedback::state().marks[static_cast<size_t>((Feedback::state().next_mark + 3) % 4)];
        EXPECT_NEAR(std::fabs(Feedback::bearing(m)), std::fabs(c.bearing), 0.5f) << c.from.x << "," << c.from.z;
        // Straight behind may come out as 180 or -180, which is the same direction, so the sign is
        // checked only for the other cases.
        if (c.bearing != 180) {
            EXPECT_NEAR(Feedback::bearing(m), c.bearing, 0.5f);
        }
    }
    // Turning to face the attacker brings its mark to the front.
    Feedback::set_view({0, 1.7f, 0}, {1, 0, 0});
    // Slot 1 holds the attacker at +x. No new hit is reported, so the bearing must be worked out
    // from the current view when it is read.
    EXPECT_NEAR(Feedback::bearing(Feedback::state().marks[1]), 0, 0.5f);
    // The same attacker again refreshes its mark instead of taking a second one.
    int before = Feedback::state().next_mark;
    // Half a metre from the earlier position still counts as the same attacker.
    Feedback::player_hurt({10.5f, 1, 0}, 10, 100);
    EXPECT_EQ(Feedback::state().next_mark, before);
}

// The order of the rules matters: the tag comes before the slope and the slope before the colour.
// Meat facing up is flesh, not ground, and Brick facing up is ground, not wall.
TEST_F(FightFeedback, SurfacesComeFromTheTagTheSlopeAndTheColour) {
    Scene& s = arena("  - name: Grey\n    mesh: {shape: box, color: [0.4, 0.41, 0.42]}\n"
                     "  - name: Brick\n    mesh: {shape: box, color: [0.6, 0.35, 0.25]}\n"
                     "  - name: Meat\n    tag: Flesh\n");
    Vec3 up{0, 1, 0}, side{1, 0, 0};
    // Grey's three channels differ by only 0.02, which makes it metal, while Brick's spread from
    // 0.25 to 0.6 makes it wall.
    EXPECT_EQ(Feedback::surface_of(*s.find("Grey"), side), Surface::metal);
    EXPECT_EQ(Feedback::surface_of(*s.find("Brick"), side), Surface::wall);
    EXPECT_EQ(Feedback::surface_of(*s.find("Brick"), up), Surface::ground);
    EXPECT_EQ(Feedback::surface_of(*s.find("Meat"), up), Surface::flesh);
}

}  // namespace
}  // namespace rb::test
