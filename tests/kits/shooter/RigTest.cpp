// The drawn soldier (SoldierRig) and the first-person gun's motion (ViewModel): built from the
// shipped models, driven by what the character and the player do, changing none of it.
#include "ShooterFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Models.h"
#include "kits/shooter/Feedback.h"
#include "kits/shooter/SoldierRig.h"
#include "kits/shooter/ViewModel.h"

namespace rb::test {
namespace {

class Rig : public ShooterTest {
protected:
    void SetUp() override {
        ShooterTest::SetUp();
        set_model_content(content_dir());
    }
    void TearDown() override {
        set_model_content("");
        ShooterTest::TearDown();
    }
    static std::string soldier(const std::string& name, const std::string& at, const std::string& extra = "") {
        return "  - prefab: EnemySoldier\n    name: " + name + "\n    position: " + at +
               "\n    rotation: [0, 180, 0]\n    components:\n      - {class: NpcAI, damage: 0, sight_range: 0, hearing_range: 0}\n" +
               extra;
    }
    static Vec3 at(SoldierRig& r, SoldierRig::Bone b) { return r.bone(b)->transform().position(); }
    // The body mesh's triangles that move with bone `b`.
    static size_t on_bone(SoldierRig& r, SoldierRig::Bone b) {
        const ModelMesh& m = *r.bone(SoldierRig::rig)->mesh->model;
        EXPECT_EQ(m.bones.size(), m.triangle_count());
        return static_cast<size_t>(std::count(m.bones.begin(), m.bones.end(), static_cast<uint8_t>(b)));
    }
};

TEST_F(Rig, BuildsTheJointedBodyOverUnchangedHitZones) {
    arena(soldier("A", "[0, 0, 5]") + soldier("H", "[3, 0, 5]", "      - {class: SoldierRig, variant: heavy}\n") +
          "  - prefab: Companion\n    name: C\n    position: [-3, 0, 5]\n");
    frames(1);
    auto& rig = on<SoldierRig>("/A");
    ASSERT_TRUE(rig.built());
    for (int b = 0; b < SoldierRig::bone_count; ++b) EXPECT_NE(rig.bone(static_cast<SoldierRig::Bone>(b)), nullptr) << b;
    // The boxes give way to the models; the hit zones keep their colliders and places.
    GameObject* torso = object("/A/Torso");
    ASSERT_TRUE(torso && torso->mesh && torso->collider);
    EXPECT_FALSE(torso->mesh->visible);
    EXPECT_EQ(torso->collider->shape, ColliderShape::box);
    EXPECT_NEAR(torso->transform().position().y, 1.2f, 1e-3);
    // Standing: feet on the ground, the head at a man's height.
    EXPECT_NEAR(at(rig, SoldierRig::knee_l).y - 0.42f, 0.06f, 0.05f);
    EXPECT_NEAR(at(rig, SoldierRig::neck).y, 1.6f, 0.05f);
    // Variants and factions: the heavy's armour and gun, the companion's navy uniform. The
    // whole body is one mesh; each bone carries the triangles of the models it holds.
    auto count = [](const char* model) { return find_model(model)->triangle_count(); };
    EXPECT_EQ(on_bone(rig, SoldierRig::spine), count("soldier_torso") + count("soldier_vest"));
    EXPECT_EQ(on_bone(on<SoldierRig>("/H"), SoldierRig::spine), count("soldier_torso") + count("soldier_vest_heavy"));
    EXPECT_EQ(on_bone(on<SoldierRig>("/H"), SoldierRig::weapon), count("gun_ak47"));
    EXPECT_EQ(on_bone(rig, SoldierRig::neck), count("soldier_head") + count("soldier_helmet"));
    const ModelMesh& ally = *on<SoldierRig>("/C").bone(SoldierRig::rig)->mesh->model;
    const ModelMesh& enemy = *rig.bone(SoldierRig::rig)->mesh->model;
    auto first_on = [](const ModelMesh& m, SoldierRig::Bone b) {
        return m.colors[static_cast<size_t>(std::find(m.bones.begin(), m.bones.end(), b) - m.bones.begin())];
    };
    Color cloth = first_on(ally, SoldierRig::hip_l);
    EXPECT_GT(cloth.b, cloth.r) << "the allies wear navy";
    Color drab = first_on(enemy, SoldierRig::hip_l);
    EXPECT_GT(drab.r, drab.b) << "the enemies wear desert drab";
    // Soldiers that look alike share one body mesh.
    arena(soldier("A", "[0, 0, 5]") + soldier("B", "[2, 0, 5]"));
    frames(1);
    EXPECT_EQ(on<SoldierRig>("/A").bone(SoldierRig::rig)->mesh->model, on<SoldierRig>("/B").bone(SoldierRig::rig)->mesh->model);
}

// A group switched on later in a level is built as the level starts (prebuild_under): the
// soldiers of a switched-off group have their rigs, and switching it on makes no objects.
TEST_F(Rig, AGroupSwitchedOnLaterIsBuiltBeforehandAndMakesNothingWhenItComes) {
    auto indented = [](const std::string& lines) {
        std::string out;
        for (size_t from = 0; from < lines.size();) {
            const size_t end = lines.find('\n', from);
            out += "    " + lines.substr(from, end - from + 1);
            from = end + 1;
        }
        return out;
    };
    arena("  - name: Group\n    active: false\n    children:\n" + indented(soldier("A", "[0, 0, 5]")) +
          indented(soldier("B", "[2, 0, 5]")));
    frames(1);
    GameObject& group = *object("/Group");
    auto& a = on<SoldierRig>("/Group/A");
    EXPECT_FALSE(a.built()) << "built when it starts, unless asked before";
    SoldierRig::prebuild_under(group);
    ASSERT_TRUE(a.built());
    ASSERT_TRUE(on<SoldierRig>("/Group/B").built());
    GameObject* hips = a.bone(SoldierRig::hips);
    size_t objects = 0;
    Engine::get().scene()->for_each_object([&](GameObject&) { ++objects; });
    group.set_active(true);
    frames(2);
    size_t after = 0;
    Engine::get().scene()->for_each_object([&](GameObject&) { ++after; });
    EXPECT_EQ(after, objects) << "no rig made or remade as the group comes";
    EXPECT_EQ(a.bone(SoldierRig::hips), hips);
    EXPECT_FALSE(object("/Group/A/Torso")->mesh->visible) << "the plain boxes give way as it starts";
    EXPECT_NEAR(at(a, SoldierRig::neck).y, 1.6f, 0.05f) << "standing as if built at its start";
}

// The drawn body's bones stand where the rig's bone objects are, striding, aiming, firing
// and fallen (what the renderer draws is what the rig posed).
TEST_F(Rig, TheBodyComesInCoarserLevelsOnTheSameBonesAndBounds) {
    arena(soldier("A", "[0, 0, 5]") + soldier("B", "[3, 0, 5]"));
    frames(1);
    const ModelMesh* body = on<SoldierRig>("/A").bone(SoldierRig::rig)->mesh->model.get();
    ASSERT_TRUE(body);
    const ModelMesh* full = body;
    // Each level is the pieces' own coarser models (the gun's and the helmet's included),
    // every bone keeps its piece, and the whole stands in the same box.
    for (int d = 1; d < k_model_details; ++d) {
        const ModelMesh* c = body->coarser.get();
        ASSERT_TRUE(c) << "detail " << d;
        EXPECT_EQ(c->bones.size(), c->triangle_count());
        size_t pieces = 0;
        for (const char* m : {"soldier_pelvis", "soldier_torso", "soldier_head", "soldier_upper_arm", "soldier_upper_arm",
                              "soldier_lower_arm", "soldier_lower_arm", "soldier_upper_leg", "soldier_upper_leg",
                              "soldier_lower_leg", "soldier_lower_leg", "gun_m4", "soldier_vest", "soldier_helmet"})
            pieces += find_model(m, d)->triangle_count();
        EXPECT_EQ(c->triangle_count(), pieces) << "detail " << d;
        EXPECT_LT(c->triangle_count(), body->triangle_count()) << "detail " << d;
        for (int b = 0; b < SoldierRig::bone_count; ++b) {
            bool had = std::count(full->bones.begin(), full->bones.end(), static_cast<uint8_t>(b)) > 0;
            bool has = std::count(c->bones.begin(), c->bones.end(), static_cast<uint8_t>(b)) > 0;
            EXPECT_EQ(has, had) << "detail " << d << ", bone " << b;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((&c->min.x)[k], (&full->min.x)[k], 0.04f) << "detail " << d;  // the rifle's muzzle goes at 2
            EXPECT_NEAR((&c->max.x)[k], (&full->max.x)[k], 0.04f) << "detail " << d;
        }
        body = c;
    }
    EXPECT_FALSE(body->coarser);
    EXPECT_EQ(on<SoldierRig>("/B").bone(SoldierRig::rig)->mesh->model->coarser.get(), full->coarser.get())
        << "soldiers that look alike share every level";
}

TEST_F(Rig, TheBodyMeshFollowsTheBones) {
    arena(soldier("A", "[0, 0, 5]"));
    frames(1);
    auto& rig = on<SoldierRig>("/A");
    ASSERT_TRUE(rig.built());
    auto check = [&](const char* when) {
        GameObject* body = rig.bone(SoldierRig::rig);
        ASSERT_EQ(body->mesh->bones.size(), static_cast<size_t>(SoldierRig::bone_count));
        const Transform& root = body->transform();
        for (int b = 0; b < SoldierRig::bone_count; ++b) {
            const BonePose& p = body->mesh->bones[static_cast<size_t>(b)];
            const Transform& t = rig.bone(static_cast<SoldierRig::Bone>(b))->transform();
            for (Vec3 local : {Vec3{0, 0, 0}, Vec3{0.2f, -0.3f, 0.1f}})
                EXPECT_LT(distance(root.transform_point(p.position + p.rotation * local), t.transform_point(local)), 1e-3f)
                    << when << ", bone " << b;
        }
    };
    for (int i = 0; i < 20; ++i) rig.animate(1.0f / 60, 4.5f, true, i % 5 == 0, i == 3);
    check("running and firing");
    DamageInfo d;
    d.amount = 500;
    d.direction = {0, 0, 1};
    d.force = 40;
    on<CharacterDamage>("/A").apply_damage(d);
    seconds(2);
    check("fallen");
}

TEST_F(Rig, StrideFollowsGroundSpeedAndShotsAndHitsShowOnTheBody) {
    arena(soldier("A", "[0, 0, 5]"));
    frames(1);
    auto& rig = on<SoldierRig>("/A");
    ASSERT_TRUE(rig.built());
    auto swing = [&](float speed) {
        // The widest the thighs open over two seconds at that speed, and the stride's phase.
        float widest = 0, turned = 0;
        float last = rig.phase;
        for (int i = 0; i < 120; ++i) {
            rig.animate(1.0f / 60, speed, false, false, false);
            Vec3 l = rig.bone(SoldierRig::knee_l)->transform().position(), r = rig.bone(SoldierRig::knee_r)->transform().position();
            widest = std::max(widest, std::fabs(l.z - r.z));
            float d = rig.phase - last;
            turned += d < 0 ? d + 2 * k_pi : d;
            last = rig.phase;
        }
        return std::pair{widest, turned};
    };
    auto [still, still_turn] = swing(0);
    auto [walk, walk_turn] = swing(1.8f);
    auto [run, run_turn] = swing(4.0f);
    EXPECT_LT(still, 0.02f) << "standing still, the legs stay together";
    EXPECT_GT(walk, 0.2f);
    EXPECT_GT(run, walk) << "a run strides wider";
    EXPECT_NEAR(still_turn, 0, 0.3f);
    EXPECT_GT(run_turn, walk_turn * 1.4f) << "faster feet at a run";
    EXPECT_LT(run_turn, walk_turn * 2.2f / 1.0f);

    // A shot kicks the gun back; a hit turns the chest; both settle.
    for (int i = 0; i < 60; ++i) rig.animate(1.0f / 60, 0, true, false, false);
    float rest_z = rig.bone(SoldierRig::weapon)->transform().local_position().z;
    Quat rest_chest = rig.bone(SoldierRig::spine)->transform().local_rotation();
    rig.animate(1.0f / 60, 0, true, true, true);
    EXPECT_LT(rig.bone(SoldierRig::weapon)->transform().local_position().z, rest_z - 0.03f);
    EXPECT_GT(angle_between(rig.bone(SoldierRig::spine)->transform().local_rotation(), rest_chest), 8.0f);
    for (int i = 0; i < 60; ++i) rig.animate(1.0f / 60, 0, true, false, false);
    EXPECT_NEAR(rig.bone(SoldierRig::weapon)->transform().local_position().z, rest_z, 0.005f);
    EXPECT_LT(angle_between(rig.bone(SoldierRig::spine)->transform().local_rotation(), rest_chest), 3.0f) << "back to breathing";
}

TEST_F(Rig, TheHandsHoldTheGun) {
    arena(soldier("A", "[0, 0, 5]"));
    frames(1);
    auto& rig = on<SoldierRig>("/A");
    ASSERT_TRUE(rig.built());
    for (bool aiming : {false, true}) {
        for (int i = 0; i < 60; ++i) rig.animate(1.0f / 60, 0, aiming, false, false);
        // The right hand (0.3 m down the forearm) at the grip, just below the gun's origin.
        Transform& elbow = rig.bone(SoldierRig::elbow_r)->transform();
        Vec3 hand = elbow.transform_point({0, -0.3f, 0});
        Vec3 grip = rig.bone(SoldierRig::weapon)->transform().transform_point({0, -0.05f, -0.01f});
        EXPECT_LT(distance(hand, grip), 0.03f) << (aiming ? "aiming" : "at ease");
    }
}

// A ragdoll death: the body falls and lies as one piece, wherever its torso comes to rest.
TEST_F(Rig, TheFallenBodyStaysTogetherOnItsTorso) {
    arena(soldier("A", "[0, 0, 5]"));
    frames(1);
    auto& rig = on<SoldierRig>("/A");
    ASSERT_TRUE(rig.built());
    float neck_to_spine = distance(at(rig, SoldierRig::neck), at(rig, SoldierRig::spine));
    DamageInfo d;
    d.amount = 500;
    d.direction = {0, 0, 1};
    d.force = 40;
    on<CharacterDamage>("/A").apply_damage(d);
    ASSERT_TRUE(on<CharacterDamage>("/A").ragdoll);
    seconds(4);
    GameObject* torso = object("/A/Torso");
    ASSERT_TRUE(torso);
    EXPECT_LT(torso->transform().position().y, 0.8f) << "the torso fell";
    // The rig's chest sits where the torso body lies, and the head is still on it.
    Vec3 chest = rig.bone(SoldierRig::spine)->transform().transform_point({0, 0.18f, 0});
    EXPECT_LT(distance(chest, torso->transform().position()), 0.1f);
    EXPECT_NEAR(distance(at(rig, SoldierRig::neck), at(rig, SoldierRig::spine)), neck_to_spine, 1e-3);
    EXPECT_LT(at(rig, SoldierRig::neck).y, 0.8f) << "the head lies with the body";
}

// A ragdoll death with the body's parts jointed at the neck and hips: the parts fall as one
// body and come to rest within a few seconds, each joint's two sides meet where they met
// standing and turn no further than the joint lets them, and the same death lies the same way
// every time (what a replay relies on).
TEST_F(Rig, TheJointedRemainsFallTogetherAndLieTheSameEveryTime) {
    struct Side {
        const char* part;
        Vec3 pivot;       // in the part's own space, as the prefab joins it to the torso
        float max_turn;   // degrees on the torso, the joint's reach and some give
    };
    const Side sides[] = {{"Head", {0, -0.5f, 0}, 35 + 30 + 10}, {"Legs", {0, 0.5f, 0}, 70 + 10}};
    auto fall = [&](Vec3 direction, std::vector<Vec3>& rest) {
        arena(soldier("A", "[0, 0, 5]"));
        frames(1);
        auto part = [&](const char* n) -> Transform& { return object(std::string("/A/") + n)->transform(); };
        Transform& torso = part("Torso");
        Vec3 on_torso[2];
        Quat turn[2];
        for (int i = 0; i < 2; ++i) {
            on_torso[i] = torso.inverse_transform_point(part(sides[i].part).transform_point(sides[i].pivot));
            turn[i] = torso.rotation().inverse() * part(sides[i].part).rotation();
        }
        DamageInfo d;
        d.amount = 500;
        d.direction = direction;
        d.force = 60;
        auto& dmg = on<CharacterDamage>("/A");
        dmg.apply_damage(d);
        ASSERT_TRUE(dmg.ragdoll);
        float gap[2] = {0, 0}, bent[2] = {0, 0};
        int frame = 0;
        for (; frame < 60 * 6 && !dmg.settled; ++frame) {
            frames(1);
            for (int i = 0; i < 2; ++i) {
                Transform& p = part(sides[i].part);
                gap[i] = std::max(gap[i], distance(p.transform_point(sides[i].pivot), torso.transform_point(on_torso[i])));
                bent[i] = std::max(bent[i], angle_between(turn[i], torso.rotation().inverse() * p.rotation()));
            }
        }
        EXPECT_TRUE(dmg.settled) << "the remains came to rest within 6 s";
        EXPECT_LT(torso.position().y, 0.8f) << "the body fell";
        for (int i = 0; i < 2; ++i) {
            EXPECT_LT(gap[i], 0.08f) << sides[i].part << " stays joined to the torso";
            EXPECT_LT(bent[i], sides[i].max_turn) << sides[i].part << " turns within its joint";
        }
        rest = {part("Head").position(), torso.position(), part("Legs").position()};
    };
    for (Vec3 direction : {Vec3{0.3f, 0, 1}, Vec3{-1, 0, 0.2f}, Vec3{0, 0, -1}}) {
        SCOPED_TRACE(direction.x);
        std::vector<Vec3> first, again;
        fall(direction, first);
        fall(direction, again);
        ASSERT_EQ(first.size(), again.size());
        for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]) << i;
    }
}

TEST_F(Rig, WithoutModelsTheSoldierKeepsItsBoxes) {
    set_model_content("");
    arena(soldier("A", "[0, 0, 5]"));
    frames(2);
    EXPECT_FALSE(on<SoldierRig>("/A").built());
    EXPECT_TRUE(object("/A/Torso")->mesh->visible);
}

class Hands : public Rig {
protected:
    ViewModel& view() {
        arena("  - prefab: Player\n    name: Player\n    position: [0, 0, 0]\n    components:\n"
              "      - {class: WeaponInventory, starting_weapons: [2], first_weapon: 2}\n");
        frames(30);
        return on<ViewModel>("/Player/MainCamera/Weapons");
    }
};

TEST_F(Hands, BobSwayRecoilReloadAndSights) {
    ViewModel& vm = view();
    Transform& t = vm.transform();
    auto spread_over = [&](float speed) {
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 120; ++i) {
            vm.animate(1.0f / 60, speed, false, false, false, 0, 0);
            lo = std::min(lo, t.local_position().x);
            hi = std::max(hi, t.local_position().x);
        }
        return hi - lo;
    };
    EXPECT_LT(spread_over(0), 0.001f) << "standing still, no bob";
    EXPECT_GT(spread_over(4.2f), 0.015f) << "walking rocks the gun";
    // A turn of the view: the gun trails it, then settles.
    for (int i = 0; i < 60; ++i) vm.animate(1.0f / 60, 0, false, false, false, 0, 0);
    Vec3 rest = t.local_position();
    vm.animate(1.0f / 60, 0, false, false, false, 10, 0);
    EXPECT_LT(t.local_position().x, rest.x - 0.01f);
    // A shot: kicked back, the flash on for a moment, then gone.
    for (int i = 0; i < 60; ++i) vm.animate(1.0f / 60, 0, false, false, false, 0, 0);
    vm.animate(1.0f / 60, 0, false, false, true, 0, 0);
    EXPECT_LT(t.local_position().z, rest.z - 0.03f);
    ASSERT_TRUE(vm.flash());
    EXPECT_TRUE(vm.flash()->mesh->visible);
    for (int i = 0; i < 6; ++i) vm.animate(1.0f / 60, 0, false, false, false, 0, 0);
    EXPECT_FALSE(vm.flash()->mesh->visible);
    // Reloading dips the gun; at the sights the gun in hand comes to the middle of the view.
    for (int i = 0; i < 60; ++i) vm.animate(1.0f / 60, 0, false, true, false, 0, 0);
    EXPECT_LT(t.local_position().y, rest.y - 0.08f);
    for (int i = 0; i < 60; ++i) vm.animate(1.0f / 60, 0, true, false, false, 0, 0);
    Vec3 gun = object("/Player/MainCamera/Weapons/M4Rifle")->transform().position();
    Transform& cam = object("/Player/MainCamera")->transform();
    Vec3 local = cam.inverse_transform_point(gun);
    EXPECT_NEAR(local.x, 0, 0.005f);
    EXPECT_NEAR(vm.aim, 1, 0.01f);
}

// One flash per shot: the gun's own at its drawn muzzle; the fight's effects add only the
// light it throws and smoke, no second glowing flash.
TEST_F(Hands, AShotOfTheGunInHandShowsItsFlashAndTracer) {
    ViewModel& vm = view();
    auto& inv = on<WeaponInventory>("/Player");
    ASSERT_EQ(inv.current_slot, 2);
    Weapon* w = inv.current_weapon();
    Feedback::reset();
    ASSERT_TRUE(w && w->trigger(true));
    frames(1);
    ASSERT_TRUE(vm.flash() && vm.tracer());
    EXPECT_TRUE(vm.flash()->mesh->visible);
    EXPECT_TRUE(vm.tracer()->mesh->visible);
    auto glowing = [] {
        float now = static_cast<float>(Time::time());
        int n = 0;
        for (const Particle& p : Feedback::state().particles) n += p.glow && Feedback::fade(p.born, p.life, now) > 0;
        return n;
    };
    auto lights = [] {
        float now = static_cast<float>(Time::time());
        int n = 0;
        for (const Flash& f : Feedback::state().flashes) n += Feedback::fade(f.born, f.life, now) > 0;
        return n;
    };
    EXPECT_EQ(glowing(), 0) << "the shot into the open sky drew a second flash";
    EXPECT_EQ(lights(), 1);
    Vec3 eye = object("/Player/MainCamera")->transform().position();
    Vec3 fwd = object("/Player/MainCamera")->transform().forward();
    Vec3 streak = vm.tracer()->transform().position() - eye;
    EXPECT_GT(dot(streak.normalized(), fwd), 0.95f) << "the tracer flies along the view";
    seconds(0.5);
    EXPECT_FALSE(vm.flash()->mesh->visible);
    EXPECT_FALSE(vm.tracer()->mesh->visible);
}

}  // namespace
}  // namespace rb::test
