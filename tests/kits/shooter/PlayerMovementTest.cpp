// The player's body: gravity, walking into walls, steps and slopes, jumping, crouching.
#include "ShooterFixture.h"

namespace rb::test {
namespace {

// Moves the player's body about by holding input fields down for a set time and measures where its
// feet end up. make() only builds the arena and fetches the pointers; unlike a full start-up it
// runs no frame, so a test lets a few pass before it relies on the body standing on the ground.
// Input stays as written until it is set back, which is why moves are closed with a reset.
// Expected positions come from the sizes in the scene text or from the player's own settings.
class PlayerMovement : public ShooterTest {
protected:
    FpsPlayer* player = nullptr;
    PlayerInput* input = nullptr;

    void make(const std::string& extra = "", const std::string& at = "[0, 0, 0]") {
        arena("  - prefab: Player\n    name: Player\n    position: " + at + "\n" + extra);
        player = &on<FpsPlayer>("/Player");
        input = &on<PlayerInput>("/Player");
    }
    Vec3 feet() const { return player->transform().position(); }
};

TEST_F(PlayerMovement, FallsUnderGravityAndLandsOnTheGround) {
    make("", "[0, 3, 0]");
    frames(1);
    EXPECT_FALSE(player->grounded);
    // The drop is about 0.44 m, which leaves the feet near 2.56 m. The tolerance of 0.1 m covers
    // the one frame already run, worth about 0.05 m at this speed.
    seconds(0.3);
    // Free fall: 3 m take about 0.78 s; after 0.3 s it has fallen about g t^2 / 2.
    EXPECT_NEAR(feet().y, 3 - 0.5f * 9.81f * 0.3f * 0.3f, 0.1f);
    seconds(1.5);
    EXPECT_TRUE(player->grounded);
    EXPECT_NEAR(feet().y, 0.0f, 0.05f) << "rests on the ground, not in it";
    // Gravity must not go on building up speed while the body stands, or it would drop too fast at
    // the next edge.
    EXPECT_NEAR(player->velocity().y, 0.0f, 1e-4f);
}

TEST_F(PlayerMovement, WalksSprintsAndCrouchesAtTheirSpeeds) {
    make();
    frames(5);
    struct Case {
        const char* what;
        // A pointer to the field to hold down; null means a plain walk.
        bool PlayerInput::*hold;
        float speed;
    } cases[] = {{"walk", nullptr, 4.2f}, {"sprint", &PlayerInput::sprintHold, 6.8f}, {"crouch", &PlayerInput::crouchHold, 2.2f}};
    for (const Case& c : cases) {
        // Starting from -20 gives the sprint its two seconds, about 13.6 m at most, over the same
        // stretch of ground as the others.
        player->transform().set_position({0, 0, -20});
        if (c.hold) input->*c.hold = true;
        input->moveY = 1;
        // The first second is left out of the measurement because it includes the speeding up.
        seconds(1);  // up to speed
        float z0 = feet().z;
        seconds(1);
        EXPECT_NEAR(feet().z - z0, c.speed, 0.15f) << c.what;
        EXPECT_NEAR(feet().y, 0.0f, 0.05f) << c.what;
        input->moveY = 0;
        if (c.hold) input->*c.hold = false;
        // Time to stop and stand up, so that the next case does not start with this one's speed or
        // stance.
        seconds(1);
    }
}

TEST_F(PlayerMovement, WallsStopTheBodyAndItSlidesAlongThem) {
    make("  - {name: Wall, position: [0, 1.5, 3], scale: [20, 3, 0.4], collider: {shape: box}}\n");
    frames(3);
    input->moveY = 1;
    input->moveX = 0.5f;
    seconds(3);
    // The wall's near face is at 3 - 0.2 = 2.8 m and the body's radius is 0.35 m, so its centre
    // can get to 2.45 m. The two checks allow 2.35 to 2.5.
    EXPECT_LT(feet().z, 3 - 0.2f - 0.35f + 0.05f) << "never inside the wall";
    EXPECT_GT(feet().z, 3 - 0.2f - 0.35f - 0.1f) << "pressed up against it";
    EXPECT_GT(feet().x, 2.0f) << "sliding sideways along it";
}

TEST_F(PlayerMovement, ClimbsStepsAndWalkableSlopesButNotHighLedges) {
    make(R"(  - {name: Step, position: [0, 0.15, 5], scale: [4, 0.3, 6], collider: {shape: box}}
  - {name: Ledge, position: [-8, 0.4, 5], scale: [4, 0.8, 6], collider: {shape: box}}
  - {name: Ramp, position: [8, 0.8, 4], rotation: [-20, 0, 0], scale: [4, 0.2, 6], collider: {shape: box}}
)");
    frames(3);
    struct Case {
        const char* what;
        float x;
        bool climbs;
        float top;
    } cases[] = {{"a 30 cm step", 0, true, 0.3f}, {"an 80 cm ledge", -8, false, 0}, {"a 20 degree ramp", 8, true, 1.0f}};
    // Step and ledge both begin at z 2, with their tops at 0.3 and 0.8 m, and each obstacle has
    // its own lane in x. A body that gets up passes 2.5; one that is stopped stays short of 2.
    for (const Case& c : cases) {
        player->transform().set_position({c.x, 0, 0});
        frames(2);
        input->moveY = 1;
        // The ramp gets longer because it must reach 1 m in height. The others stay short: 1.2 s
        // at 4.2 m/s is about 5 m, well before the far edge at 8.
        seconds(c.x == 8 ? 1.4 : 1.2);
        input->moveY = 0;
        frames(10);
        if (c.climbs) {
            EXPECT_GT(feet().z, 2.5f) << c.what;
            EXPECT_GT(feet().y, c.top - 0.05f) << c.what;
        } else {
            EXPECT_LT(feet().z, 2.0f) << c.what;
            EXPECT_NEAR(feet().y, 0.0f, 0.05f) << c.what;
        }
    }
}

TEST_F(PlayerMovement, JumpsToItsJumpHeightOnlyFromTheGround) {
    make();
    frames(5);
    press(*input, &PlayerInput::jumpPress);
    float top = 0;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        top = std::max(top, feet().y);
        // At frame 20 the body is in the air. A second jump accepted here would carry the top
        // above the jump height and fail the check below.
        if (i == 20) {
            input->jumpPress = true;  // in the air: no second jump
            frames(1);
            input->jumpPress = false;
        }
    }
    EXPECT_NEAR(top, player->jump_height, 0.08f);
    EXPECT_TRUE(player->grounded);
    EXPECT_NEAR(feet().y, 0.0f, 0.05f);
}

TEST_F(PlayerMovement, CrouchLowersBodyAndViewAndALowCeilingKeepsItDown) {
    make("  - {name: Roof, position: [0, 1.55, 5], scale: [4, 0.2, 4], collider: {shape: box}}\n");
    frames(3);
    float stand_eye = player->eye_position().y;
    input->crouchHold = true;
    seconds(0.5);
    EXPECT_EQ(player->stance, Stance::crouch);
    EXPECT_NEAR(player->body_height(), player->crouch_height, 1e-3f);
    // The eye drops by as much as the body shortens, not in proportion to it.
    EXPECT_NEAR(player->eye_position().y, stand_eye - (player->stand_height - player->crouch_height), 0.01f);
    ASSERT_TRUE(object("/Player")->collider);
    EXPECT_NEAR(object("/Player")->collider->height, player->crouch_height, 1e-3f) << "the capsule shrinks too";

    // Crouched under the roof, letting go of crouch does not stand the body up into it.
    input->moveY = 1;
    // The roof covers z 3 to 7 with its underside at 1.45 m. Two seconds at crouching speed bring
    // the body to about 4.4.
    seconds(2);
    input->moveY = 0;
    // Without this guard a body that never got under the roof could make the next check
    // meaningless.
    ASSERT_GT(feet().z, 3.5f);
    input->crouchHold = false;
    seconds(0.5);
    EXPECT_LT(player->body_height(), 1.45f);
    input->moveY = -1;
    seconds(2.5);
    input->moveY = 0;
    // Nothing is pressed here: the wish to stand is still pending and takes effect once there is
    // room.
    seconds(0.6);
    EXPECT_EQ(player->stance, Stance::stand);
    EXPECT_NEAR(player->body_height(), player->stand_height, 1e-3f) << "up again once clear of the roof";
}

TEST_F(PlayerMovement, LookTurnsTheBodyAndClampsThePitch) {
    make();
    frames(2);
    input->lookX = 10;  // 22 degrees a frame
    frames(2);
    input->lookX = 0;
    // The turn depends on the number of frames the input is held: two frames of 22 degrees make
    // 44. The comparison goes by the difference of angles, so a wrap at 360 does no harm.
    EXPECT_NEAR(delta_angle(0, player->transform().euler_angles().y), 2 * 10 * player->look_sensitivity, 0.5f);
    input->lookY = 50;
    frames(3);
    input->lookY = 0;
    Vec3 aim = player->aim_direction();
    // The pitch is read back from the aim, whose height is the sine of the angle.
    EXPECT_NEAR(std::asin(aim.y) * k_rad2deg, player->pitch_limit, 0.5f);
}

// A game's input mapping derives from PlayerInput and is added next to the prefab's own.
class MappedInput : public PlayerInput {
public:
    static void describe(ClassBuilder<MappedInput>& c) { describe_fields(c); }
};

TEST_F(PlayerMovement, AGamesOwnInputMappingIsTheOneRead) {
    // The class is registered before a component of that type is added.
    ClassRegistry::add<MappedInput>("MappedInput");
    make("", "[0, 0, 0]");
    auto& mapped = object("/Player")->add_component<MappedInput>();
    EXPECT_EQ(player->input(), &mapped);
    mapped.moveY = 1;
    // The two inputs pull in opposite directions, so walking forward proves that the added one is
    // read; reading the prefab's would send the body backwards.
    input->moveY = -1;  // the prefab's plain fields, which nothing writes in a game
    seconds(1);
    EXPECT_GT(feet().z, 2.0f);
}

}  // namespace
}  // namespace rb::test
