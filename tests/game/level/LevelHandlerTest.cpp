// The level controller on small scenes: kill counting and pay, the release of enemy groups,
// the objective step of every level, the failure delay and the survival waves.
#include <climits>
#include <cmath>
#include <filesystem>

#include "game/data/Keys.h"
#include "game/level/LevelHandler.h"
#include "game/level/Survival_LevelHandler.h"
#include "game/level/UI_Custom.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/Shooter.h"
#include "engine/physics/Physics.h"
#include "tests/common/StoreSnapshot.h"
#include "tests/common/TempDir.h"
#include "tests/game/level/LevelFixture.h"

namespace game::test {
namespace {

using rb::Prefs;

// A story level: `groups` groups of five (group 0 active), `total` enemies to kill, and the
// objective step its file gives it (`objective` empty: the level ends when cleared).
std::string story_stage(int groups, int total, const std::string& objective = "") {
    std::string packs, list;
    for (int g = 0; g < groups; ++g) {
        packs += "          - name: Group" + std::to_string(g) + "\n";
        if (g > 0) packs += "            active: false\n";
        list += std::string(g ? ", " : "") + "/Stage/EnemiesPack/Group" + std::to_string(g);
    }
    return "  - name: Stage\n"
           "    components:\n"
           "      - class: LevelHandler\n"
           "        PlayerSpawnPosition: /Stage/Spawn\n"
           "        Player: /Player\n"
           "        eneTxt: /HUD/hudconvas/EnemyCounter/Count\n"
           "        killedTxt: /HUD/hudconvas/KillCounter/Count\n"
           "        totalEnemies: " + std::to_string(total) + "\n"
           "        EnemiesPack: [" + list + "]\n" + objective +
           "    children:\n"
           "      - name: Spawn\n"
           "        position: [3, 0, -7]\n"
           "        rotation: [0, 90, 0]\n"
           "      - name: EnemiesPack\n"
           "        children:\n" + packs;
}

// The objective fields of a level: announce Objective<level>Text, switch on the first child
// of /Objectives/Objective<level>, write `rank`.
std::string objective_of(int level, int rank) {
    const std::string k = std::to_string(level);
    return "        level: " + k + "\n"
           "        objective: /Objectives/Objective" + k + "\n"
           "        objective_message: [\"/HUD#UI_Custom.Objective" + k + "Text\"]\n"
           "        rank: " + std::to_string(rank) + "\n";
}

class LevelHandlerTest : public LevelTest {
protected:
    LevelHandler& story(int groups, int total, const std::string& objective = "") {
        load_text(gameplay_scene(story_stage(groups, total, objective)));
        frames(1);
        return first<LevelHandler>();
    }
    static void kills(LevelHandler& lh, int n) {
        for (int k = 0; k < n; ++k) lh.enemy_killed();
    }
    static bool group_active(int g) { return active("/Stage/EnemiesPack/Group" + std::to_string(g)); }
    static void kill(const std::string& path) {
        rb::DamageInfo lethal;
        lethal.amount = 1000;
        at(path).require_component<rb::CharacterDamage>().apply_damage(lethal);
    }
};

TEST_F(LevelHandlerTest, SpawnsThePlayerAndPublishesItself) {
    LevelHandler& lh = story(1, 5);
    const rb::Transform& p = at("/Player").transform();
    EXPECT_NEAR(p.position().x, 3, 1e-5);
    EXPECT_NEAR(p.position().z, -7, 1e-5);
    EXPECT_NEAR(p.euler_angles().y, 90, 1e-3);
    EXPECT_EQ(LevelHandler::_instance.get(), &lh);
    EXPECT_EQ(at("/HUD/hudconvas/EnemyCounter/Count").require_component<rb::Text>().text, "5");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(LevelHandlerTest, FifteenEnemiesInThreeGroups) {
    Prefs::SetInt(keys::Selected_Level, 4);
    LevelHandler& lh = story(3, 15, objective_of(4, 9));
    kills(lh, 4);
    EXPECT_FALSE(group_active(1));
    kills(lh, 1);
    EXPECT_TRUE(group_active(1));
    EXPECT_EQ(lh.i, 1);
    EXPECT_EQ(lh.pack_counter, 0);
    kills(lh, 5);
    EXPECT_TRUE(group_active(2));
    EXPECT_FALSE(at("/Objectives/Objective4/Next").active_self());
    kills(lh, 5);
    EXPECT_TRUE(at("/Objectives/Objective4/Next").active_self());
    EXPECT_TRUE(at("/HUD/ObjectiveDailoug/Objective4_Text").active_self());
    EXPECT_EQ(Prefs::GetInt(keys::rank, -1), 9);
    EXPECT_EQ(Prefs::GetInt(keys::coins), 150);
    // The sixteenth kill only counts and pays.
    Prefs::SetInt(keys::rank, 77);
    kills(lh, 1);
    EXPECT_EQ(Prefs::GetInt(keys::rank), 77);
    EXPECT_EQ(Prefs::GetInt(keys::coins), 160);
    EXPECT_EQ(lh.totalEnemies, -1);
    EXPECT_EQ(lh.totalkilled, 16);
    EXPECT_EQ(lh.pack_counter, 6);
    frames(1);
    EXPECT_EQ(at("/HUD/hudconvas/EnemyCounter/Count").require_component<rb::Text>().text, "-1");
    EXPECT_EQ(at("/HUD/hudconvas/KillCounter/Count").require_component<rb::Text>().text, "16");
}

TEST_F(LevelHandlerTest, TwelveEnemiesWaitForTheGroupsFifthKill) {
    Prefs::SetInt(keys::Selected_Level, 1);
    LevelHandler& lh = story(3, 12, objective_of(1, 10));
    kills(lh, 12);
    EXPECT_EQ(lh.totalEnemies, 0);
    EXPECT_EQ(lh.pack_counter, 2);
    EXPECT_FALSE(Prefs::HasKey(keys::rank));
    kills(lh, 2);
    EXPECT_FALSE(Prefs::HasKey(keys::rank));
    kills(lh, 1);
    EXPECT_EQ(Prefs::GetInt(keys::rank), 10);
    EXPECT_TRUE(at("/Objectives/Objective1/Next").active_self());
}

TEST_F(LevelHandlerTest, GroupsThatRunOutNeverReachTheObjective) {
    Prefs::SetInt(keys::Selected_Level, 2);
    LevelHandler& lh = story(2, 20, objective_of(2, 10));
    kills(lh, 20);
    EXPECT_EQ(lh.i, 2);  // past the last group: nothing left to release
    EXPECT_FALSE(Prefs::HasKey(keys::rank));
    seconds(2);
    EXPECT_FALSE(first<UI_Custom>().LevelComplete->active_self());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The objective step comes from the level's own controller; a level without an objective, or
// one whose number changed in the store under it, ends with the level-complete screen.
TEST_F(LevelHandlerTest, ObjectiveStepFromTheLevelsOwnFields) {
    struct Case {
        const char* what;
        int selected;  // -1: the key is absent
        int level;     // 0: no objective fields
        int rank;
    };
    const Case cases[] = {
        {"level 21 announces its last objective", 21, 21, 1},
        {"level 14 announces its objective", 14, 14, 4},
        {"another number in the store: level complete", 3, 14, 0},
        {"no objective: level complete", 9, 0, 0},
        {"no objective, no level number", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.selected >= 0) Prefs::SetInt(keys::Selected_Level, c.selected);
        Prefs::SetInt(keys::rank, 99);
        LevelHandler& lh = story(1, 5, c.level ? objective_of(c.level, c.rank) : "");
        UI_Custom& hud = first<UI_Custom>();
        kills(lh, 5);
        if (c.level && c.selected == c.level) {
            const std::string k = std::to_string(c.level);
            EXPECT_EQ(Prefs::GetInt(keys::rank), c.rank);
            EXPECT_TRUE(at("/Objectives/Objective" + k + "/Next").active_self());
            EXPECT_TRUE(at("/HUD/ObjectiveDailoug/Objective" + k + "_Text").active_self());
            seconds(2);
            EXPECT_FALSE(hud.LevelComplete->active_self());
        } else {
            EXPECT_EQ(Prefs::GetInt(keys::rank), 99);
            if (c.level) {
                EXPECT_FALSE(at("/Objectives/Objective" + std::to_string(c.level) + "/Next").active_self());
            }
            frames(58);
            EXPECT_FALSE(hud.LevelComplete->active_self());
            frames(3);
            EXPECT_TRUE(hud.LevelComplete->active_self());
        }
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

// No wiring: an enemy's death reaches the level that encloses it, however deep, once; a
// character that is no enemy (the escorted contact) and an enemy outside every level count
// nowhere.
TEST_F(LevelHandlerTest, AnEnemysDeathReachesTheEnclosingLevel) {
    std::string stage = story_stage(1, 5);
    stage += "            children:\n"
             "              - {name: Squad, children: [{prefab: Enemy, name: E1, position: [0, 0, 20]}]}\n"
             "      - {prefab: Companion, name: Contact, position: [5, 0, 0], components: [{class: CharacterDeath}]}\n"
             "  - {prefab: Enemy, name: Stray, position: [0, 0, 60]}\n";
    load_text(gameplay_scene(stage));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    kill(("/Stage/EnemiesPack/Group0/Squad/E1"));
    EXPECT_EQ(lh.totalkilled, 1);
    EXPECT_EQ(Prefs::GetInt(keys::coins), 10);
    kill(("/Stage/EnemiesPack/Group0/Squad/E1"));
    kill(("/Stage/Contact"));
    kill(("/Stray"));
    EXPECT_EQ(lh.totalkilled, 1);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(LevelHandlerTest, EveryKillPaysTenSaturating) {
    Prefs::SetInt(keys::coins, INT_MAX - 15);
    LevelHandler& lh = story(1, 5);
    kills(lh, 1);
    EXPECT_EQ(Prefs::GetInt(keys::coins), INT_MAX - 5);
    kills(lh, 1);
    EXPECT_EQ(Prefs::GetInt(keys::coins), INT_MAX);
}

TEST_F(LevelHandlerTest, PlayerDeathShowsLevelFailedAfterOneSecondEachTime) {
    LevelHandler& lh = story(1, 5);
    UI_Custom& hud = first<UI_Custom>();
    lh.player_Dead();
    seconds(0.5);
    lh.player_Dead();
    EXPECT_EQ(count_logged("Wafaat pa gaya Player :P"), 2u);
    seconds(0.45);
    EXPECT_FALSE(hud.LevelFailed->active_self());
    seconds(0.1);
    EXPECT_TRUE(hud.LevelFailed->active_self());
    EXPECT_FALSE(hud.GP_Buttons->active_self());
    seconds(0.5);  // the second showing changes nothing
    EXPECT_TRUE(hud.LevelFailed->active_self());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The coins of a kill reach the file at the kill, before the group logic runs; the rank
// the objective step writes reaches it by the end of that frame, before the frame that shows
// the objective is drawn; so does the unlock of the level-complete panel.
class LevelHandlerSaveTest : public LevelHandlerTest {
protected:
    LevelHandlerSaveTest() { data_dir_ = dir_.string(); }
    std::unique_ptr<rb::PrefsStore> saved() const {
        snapshot_ = std::make_unique<rb::test::StoreSnapshot>(dir_);
        return rb::PrefsStore::open(snapshot_->dir());
    }
    rb::test::TempDir tmp_{"rb-level-save"};
    std::filesystem::path dir_ = tmp_.path() / "data";
    mutable std::unique_ptr<rb::test::StoreSnapshot> snapshot_;
};

TEST_F(LevelHandlerSaveTest, CoinsAreSavedAtTheKillAndTheRankByTheEndOfTheFrame) {
    Prefs::SetInt(keys::Selected_Level, 3);
    LevelHandler& lh = story(1, 5, objective_of(3, 10));
    frames(1);
    kills(lh, 5);
    EXPECT_EQ(Prefs::GetInt(keys::rank), 10);
    EXPECT_EQ(saved()->get_int(keys::coins), 50);
    EXPECT_FALSE(saved()->has_key(keys::rank)) << "the controller itself saves only the coins";
    frames(1);
    EXPECT_EQ(saved()->get_int(keys::rank), 10);
}

TEST_F(LevelHandlerSaveTest, TheUnlockOfTheLevelCompletePanelIsInTheFileBeforeThePanelIsDrawn) {
    Prefs::SetInt(keys::Selected_Level, 7);
    Prefs::SetInt(keys::Unlock_Level, 7);
    story(1, 5);
    UI_Custom::_instance->show_levelComplete();
    EXPECT_EQ(saved()->get_int(keys::Unlock_Level), 7) << "within the frame";
    frames(1);
    EXPECT_EQ(saved()->get_int(keys::Unlock_Level), 8);
}

// ---------------------------------------------------------------------------------------
// Survival

std::string arena_stage(int spawn_points) {
    std::string points, list;
    for (int s = 0; s < spawn_points; ++s) {
        points += "          - {name: P" + std::to_string(s) + ", position: [" + std::to_string(s * 10) +
                  ", 0, 5], rotation: [0, " + std::to_string(30 + s) + ", 0]}\n";
        list += std::string(s ? ", " : "") + "/Arena/Points/P" + std::to_string(s);
    }
    return "  - name: Arena\n"
           "    components:\n"
           "      - class: LevelHandler\n"
           "        PlayerSpawnPosition: /Arena\n"
           "        Player: /Player\n"
           "        eneTxt: /HUD/hudconvas/EnemyCounter/Count\n"
           "        killedTxt: /HUD/hudconvas/KillCounter/Count\n"
           "        Enemies: [" + list + "]\n"
           "        zombie: /Arena/Templates/Zombie\n"
           "        survival: true\n"
           "      - class: Survival_LevelHandler\n"
           "        Enemies: [/Arena/Guards]\n"
           "        PlayerSpawnPosition: /Arena\n"
           "        Player: /Player\n"
           "    children:\n"
           "      - name: Points\n"
           "        children:\n" + points +
           "      - name: Templates\n"
           "        active: false\n"
           "        children: [{name: Zombie}]\n"
           "      - name: Guards\n"
           "        active: false\n";
}

// The waves' soldiers in the fight (the pool's others wait switched off).
bool in_fight(const rb::GameObject& o) { return o.name() == "Zombie" && !o.parent() && o.active_self(); }

size_t zombies() {
    size_t n = 0;
    rb::Engine::get().require_scene().for_each_object([&](const rb::GameObject& o) { n += in_fight(o) ? 1 : 0; });
    return n;
}

TEST_F(LevelHandlerTest, SurvivalWavesOfFiveAtTheSpawnPoints) {
    load_text(gameplay_scene(arena_stage(6)));
    EXPECT_EQ(zombies(), 0u);
    frames(1);
    ASSERT_EQ(zombies(), 5u);
    std::vector<rb::GameObject*> made;
    scene().for_each_object([&](rb::GameObject& o) {
        if (in_fight(o)) made.push_back(&o);
    });
    for (size_t k = 0; k < made.size(); ++k) {
        EXPECT_NEAR(made[k]->transform().position().x, static_cast<float>(k * 10), 1e-4);
        EXPECT_NEAR(made[k]->transform().euler_angles().y, 30, 1e-3);  // all face like point 0
        EXPECT_TRUE(made[k]->active_in_hierarchy());
    }
    LevelHandler& lh = first<LevelHandler>();
    for (int k = 0; k < 4; ++k) lh.enemy_killed();
    EXPECT_EQ(zombies(), 5u);
    lh.enemy_killed();
    EXPECT_EQ(zombies(), 10u);
    EXPECT_EQ(lh.totalEnemies, 5);
    EXPECT_EQ(lh.pack_counter, 5);  // survival never resets it
    EXPECT_EQ(Prefs::GetInt(keys::coins), 50);
    EXPECT_TRUE(at("/Arena/Guards").active_self());
    EXPECT_FALSE(Prefs::HasKey(keys::rank));
}

// Later waves come from the next points round the list and hit harder by wave_growth each,
// up to three times the template; their hit points stay the template's.
TEST_F(LevelHandlerTest, SurvivalWavesGoRoundThePointsAndGrowStronger) {
    std::string stage = arena_stage(6);
    stage.replace(stage.find("        children: [{name: Zombie}]\n"), 35,
                  "        children:\n"
                  "          - {prefab: EnemySoldier, name: Zombie, tag: SurvivalEnemy}\n");
    stage.replace(stage.find("        survival: true\n"), 23, "        survival: true\n        wave_growth: 0.5\n");
    load_text(gameplay_scene(stage));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    auto wave = [&](size_t from) {
        std::vector<rb::GameObject*> made;
        scene().for_each_object([&](rb::GameObject& o) {
            if (in_fight(o)) made.push_back(&o);
        });
        return std::vector<rb::GameObject*>(made.begin() + static_cast<long>(from), made.end());
    };
    const float base_hp = wave(0)[0]->get_component<rb::CharacterDamage>()->hit_points;
    const float base_damage = wave(0)[0]->get_component<rb::NpcAI>()->damage;
    struct Case { int wave; float strength; float first_x; };
    for (const Case& c : {Case{1, 1.5f, 50}, Case{2, 2.0f, 40}, Case{3, 2.5f, 30}, Case{4, 3.0f, 20}, Case{5, 3.0f, 10}}) {
        for (int k = 0; k < 5; ++k) lh.enemy_killed();
        std::vector<rb::GameObject*> w = wave(static_cast<size_t>(c.wave) * 5);
        ASSERT_EQ(w.size(), 5u) << "wave " << c.wave;
        EXPECT_EQ(lh.wave, c.wave + 1);
        EXPECT_NEAR(w[0]->transform().position().x, c.first_x, 1e-4) << "wave " << c.wave;
        EXPECT_NEAR(w[1]->transform().position().x, std::fmod(c.first_x + 10, 60.0f), 1e-4) << "wave " << c.wave;
        for (rb::GameObject* z : w) {
            EXPECT_FLOAT_EQ(z->get_component<rb::CharacterDamage>()->hit_points, base_hp) << "wave " << c.wave;
            EXPECT_FLOAT_EQ(z->get_component<rb::NpcAI>()->damage, base_damage * c.strength) << "wave " << c.wave;
        }
    }
}

TEST_F(LevelHandlerTest, AWaveNeedsFiveSpawnPoints) {
    load_text(gameplay_scene(arena_stage(4)));
    frames(1);
    EXPECT_EQ(zombies(), 0u);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("LevelHandler.Enemies has 4 spawn points, a wave needs 5"), std::string::npos)
        << errors()[0];
}

TEST_F(LevelHandlerTest, OneDeathReportedToBothControllersPaysSixty) {
    load_text(gameplay_scene(arena_stage(5)));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    Survival_LevelHandler& sl = first<Survival_LevelHandler>();
    lh.enemy_killed();
    sl.enemy_killed();
    EXPECT_EQ(Prefs::GetInt(keys::coins), 60);
    sl.enemy_killed();
    EXPECT_EQ(sl.totalEnemies, 1);
    sl.enemy_killed();
    EXPECT_EQ(sl.totalEnemies, 3);  // the third kill starts the count again
    EXPECT_EQ(Prefs::GetInt(keys::coins), 160);
}

// A guard of the arena is counted by the survival controller that encloses it, and through
// its tag by the level controller: 60 coins, both counts.
TEST_F(LevelHandlerTest, AnArenaGuardReportsToBothControllers) {
    std::string stage = arena_stage(5);
    stage += "        children: [{prefab: Enemy, name: G1, tag: SurvivalEnemy, position: [0, 0, 30]}]\n";
    load_text(gameplay_scene(stage));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    Survival_LevelHandler& sl = first<Survival_LevelHandler>();
    const int32_t before = sl.totalEnemies;
    kill(("/Arena/Guards/G1"));
    EXPECT_EQ(lh.totalkilled, 1);
    EXPECT_EQ(sl.totalEnemies, before - 1);
    EXPECT_EQ(Prefs::GetInt(keys::coins), 60);
}

// The copies of the survival template cannot be wired one by one: their deaths reach the
// running controller through its _instance, by the template's tag.
TEST_F(LevelHandlerTest, SurvivalCopiesReportTheirDeathsThroughTheInstance) {
    std::string stage = arena_stage(5);
    const std::string plain = "        children: [{name: Zombie}]\n";
    stage.replace(stage.find(plain), plain.size(),
                  "        children:\n"
                  "          - {prefab: EnemySoldier, name: Zombie, tag: SurvivalEnemy}\n");
    stage += "  - {prefab: EnemySoldier, name: Bystander, position: [0, 0, 90]}\n";
    load_text(gameplay_scene(stage));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    std::vector<rb::CharacterDamage*> copies;
    scene().for_each_object([&](rb::GameObject& o) {
        if (in_fight(o)) copies.push_back(o.get_component<rb::CharacterDamage>());
    });
    ASSERT_EQ(copies.size(), 5u);
    rb::DamageInfo lethal;
    lethal.amount = 1000;
    lethal.by_player = true;
    EXPECT_TRUE(copies[0]->apply_damage(lethal));
    EXPECT_EQ(lh.totalkilled, 1);
    EXPECT_EQ(Prefs::GetInt(keys::coins), 10);
    EXPECT_FALSE(copies[0]->apply_damage(lethal));  // a dead character is not counted twice
    EXPECT_EQ(lh.totalkilled, 1);
    // A character without the tag reports through its own wiring, not here.
    at("/Bystander").require_component<rb::CharacterDamage>().apply_damage(lethal);
    EXPECT_EQ(lh.totalkilled, 1);
    for (size_t k = 1; k < copies.size(); ++k) copies[k]->apply_damage(lethal);
    EXPECT_EQ(lh.totalkilled, 5);
    size_t living = 0;
    scene().for_each_object([&](rb::GameObject& o) {
        if (auto* c = o.get_component<rb::CharacterDamage>(); c && in_fight(o) && c->alive()) ++living;
    });
    EXPECT_EQ(living, 5u);  // the fifth death brought the next wave
}

// An endless fight does not pile up its dead: the waves' remains leave after the
// controller's remains_time, a story character's (the kit's default) stay.
TEST_F(LevelHandlerTest, SurvivalRemainsLeaveAfterTheControllersTime) {
    std::string stage = arena_stage(5);
    const std::string plain = "        children: [{name: Zombie}]\n";
    stage.replace(stage.find(plain), plain.size(),
                  "        children:\n"
                  "          - {prefab: EnemySoldier, name: Zombie, tag: SurvivalEnemy}\n");
    stage.replace(stage.find("        survival: true\n"), 23, "        survival: true\n        remains_time: 8\n");
    stage += "  - {prefab: EnemySoldier, name: Bystander, position: [0, 0, 90]}\n";
    load_text(gameplay_scene(stage));
    frames(1);
    std::vector<rb::ObjectRef> copies;
    scene().for_each_object([&](rb::GameObject& o) {
        if (in_fight(o)) copies.push_back(o.ref());
    });
    ASSERT_EQ(copies.size(), 5u);
    rb::DamageInfo lethal;
    lethal.amount = 1000;
    lethal.by_player = true;
    copies[0]->require_component<rb::CharacterDamage>().apply_damage(lethal);
    rb::ObjectRef bystander = at("/Bystander").ref();
    bystander->require_component<rb::CharacterDamage>().apply_damage(lethal);
    frames(7 * 60);
    EXPECT_TRUE(copies[0].get()) << "lying in the arena for its time";
    frames(static_cast<int>((1.5f + rb::CharacterDamage::k_remains_sink_time) * 60));
    ASSERT_TRUE(copies[0].get()) << "kept for a later wave";
    EXPECT_FALSE(copies[0]->active_self()) << "sunk away and switched off";
    EXPECT_TRUE(copies[1].get()) << "the living stay";
    EXPECT_TRUE(bystander.get()) << "a story character's remains stay";
}

// Everything a wave's soldier is made of, object by object: name, activity, tag, local pose,
// collider, whether its mesh shows, and each component's class, whether it is enabled and
// its fields (run-time ones too; references as paths).
std::vector<std::string> made_of(const rb::GameObject& root) {
    std::vector<std::string> out;
    auto walk = [&](auto& self, const rb::GameObject& o) -> void {
        const rb::Transform& t = o.transform();
        const rb::Vec3 p = t.local_position(), sc = t.local_scale();
        const rb::Quat q = t.local_rotation();
        char pose[200];
        std::snprintf(pose, sizeof pose, " %.5f %.5f %.5f / %.5f %.5f %.5f %.5f / %.4f %.4f %.4f", p.x, p.y, p.z, q.x, q.y,
                      q.z, q.w, sc.x, sc.y, sc.z);
        std::string line = o.path() + (o.active_self() ? " on " : " off ") + o.tag() + pose;
        if (o.collider) line += " collider on layer " + std::to_string(o.collider->layer);
        if (o.mesh) line += o.mesh->visible ? " shows" : " hidden";
        out.push_back(line);
        for (const auto& c : o.components()) {
            std::string fields = "  " + c->class_name() + (c->enabled() ? "" : " (off)");
            for (const rb::FieldInfo& f : c->class_info().fields)
                if (f.kind != rb::FieldKind::event) fields += " " + f.name + "=" + rb::to_string(f.get(*c));
            out.push_back(fields);
        }
        for (const rb::GameObject* ch : o.children()) self(self, *ch);
    };
    walk(walk, root);
    return out;
}

// The waves' soldiers come from a pool: one whose remains have sunk away is switched off and
// sent in again by a later wave, as it was made. Here the pool holds one wave, so the second
// wave is made new; the third is the first wave's soldiers again, which must be the same in
// every part, field and pose as the second's new ones were when sent in, be hit where they
// stand, and die as they did the first time.
TEST_F(LevelHandlerTest, SurvivalSoldiersComeBackFromThePoolAsNewOnes) {
    std::string stage = arena_stage(5);
    const std::string plain = "        children: [{name: Zombie}]\n";
    stage.replace(stage.find(plain), plain.size(),
                  "        children:\n"
                  "          - {prefab: Enemy, name: Zombie, tag: SurvivalEnemy}\n");
    stage.replace(stage.find("        survival: true\n"), 23,
                  "        survival: true\n        remains_time: 1\n        pool_size: 5\n");
    load_text(gameplay_scene(stage));
    frames(1);
    LevelHandler& lh = first<LevelHandler>();
    EXPECT_EQ(lh.pooled(), 5u);
    EXPECT_EQ(lh.pooled_free(), 0u);
    auto fighting = [&] {
        std::vector<rb::GameObject*> out;
        scene().for_each_object([&](rb::GameObject& o) {
            if (auto* c = o.get_component<rb::CharacterDamage>(); c && in_fight(o) && c->alive()) out.push_back(&o);
        });
        return out;
    };
    rb::DamageInfo lethal;
    lethal.amount = 1000;
    lethal.by_player = true;
    lethal.direction = {0, 0, 1};
    // The lines one death logs (the kill count's number aside) and the death sounds played.
    auto death = [&](rb::GameObject& s) {
        const size_t from = rb::Log::lines().size(), sounds = played_count("death");
        EXPECT_TRUE(s.require_component<rb::CharacterDamage>().apply_damage(lethal));
        std::vector<std::string> lines;
        for (size_t k = from; k < rb::Log::lines().size(); ++k) {
            std::string l(rb::Log::lines()[k].text);
            if (l.rfind("PACK COUNTER: ", 0) == 0) l = "PACK COUNTER";
            lines.push_back(l);
        }
        return std::make_pair(lines, played_count("death") - sounds);
    };

    const std::vector<rb::GameObject*> wave0 = fighting();
    ASSERT_EQ(wave0.size(), 5u);
    const auto first_death = death(*wave0[0]);
    EXPECT_EQ(first_death.second, 1u);
    for (size_t k = 1; k < 5; ++k) death(*wave0[k]);
    std::vector<rb::GameObject*> wave1 = fighting();
    ASSERT_EQ(wave1.size(), 5u);
    EXPECT_EQ(lh.pooled(), 10u) << "none free: five new ones";
    std::vector<std::vector<std::string>> sent_new;
    for (rb::GameObject* s : wave1) sent_new.push_back(made_of(*s));

    seconds(10);  // the first wave's remains come to rest, lie their second and sink away
    EXPECT_EQ(lh.pooled_free(), 5u);
    for (rb::GameObject* s : wave0) EXPECT_FALSE(s->active_self()) << "switched off, waiting";

    for (size_t k = 0; k < 5; ++k) death(*wave1[k]);
    const std::vector<rb::GameObject*> wave2 = fighting();
    ASSERT_EQ(wave2.size(), 5u);
    EXPECT_EQ(lh.pooled(), 10u) << "no new soldier";
    EXPECT_EQ(lh.pooled_free(), 0u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(wave2[k], wave0[k]) << "the first wave's soldier " << k << " came back";
        EXPECT_EQ(made_of(*wave2[k]), sent_new[k]) << "as a new one is sent in, soldier " << k;
    }
    frames(1);
    const auto& ai = wave2[0]->require_component<rb::NpcAI>();
    EXPECT_TRUE(ai.is_active_and_enabled());
    EXPECT_FALSE(ai.has_fired);
    // Its hit zones are back in the physics world where it stands.
    rb::GameObject* torso = nullptr;
    for (rb::GameObject* c : wave2[0]->children())
        if (c->name() == "Torso") torso = c;
    ASSERT_TRUE(torso);
    rb::RaycastHit hit;
    const rb::Vec3 at = torso->transform().position();
    ASSERT_TRUE(rb::Physics::raycast(at + rb::Vec3{3, 0, 0}, {-1, 0, 0}, 5, hit, rb::layer_bit(rb::k_layer_hitbox), false));
    EXPECT_EQ(hit.object, torso);
    const int32_t killed = lh.totalkilled;
    EXPECT_EQ(death(*wave2[0]), first_death) << "the same lines and sound as its first death";
    EXPECT_EQ(lh.totalkilled, killed + 1);
    EXPECT_TRUE(wave2[0]->require_component<rb::CharacterDamage>().ragdoll) << "it falls as the first time";
}

// Story or survival is the level file's word: the front end's flag picks which level the HUD
// shows, not how its controller counts.
TEST_F(LevelHandlerTest, TheLevelNotTheFrontEndFlagPicksStoryOrSurvival) {
    Main_MenuStatics::survivalMode = 1;
    LevelHandler& lh = story(2, 10);
    EXPECT_EQ(zombies(), 0u);
    kills(lh, 5);
    EXPECT_TRUE(group_active(1));
    EXPECT_EQ(zombies(), 0u);
}

}  // namespace
}  // namespace game::test
