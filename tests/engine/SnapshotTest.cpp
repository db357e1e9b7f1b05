// An object branch put back as it was when its state was kept (the pools' saved state).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Fixture.h"
#include "engine/core/Snapshot.h"

namespace rb::test {
namespace {

// Public fields, a string and a list that grow in play, state of its own and a routine.
class Walker : public Component {
public:
    float health = 100;
    std::string said = "hi";
    std::vector<int> steps;
    int starts = 0;
    int ticks = 0;
    void start() override {
        ++starts;
        pace_ = 7;
    }
    // The first update after a start adds 8, the next 9, so the list shows both that start() ran
    // and how many updates followed.
    void update() override { steps.push_back(++pace_); }
    int pace() const { return pace_; }
    Sequence Tick() {
        for (;;) {
            co_await next_frame();
            ++ticks;
        }
    }
    // Only health is described, yet the tests expect the other fields back too: a snapshot must
    // not depend on this list.
    static void describe(ClassBuilder<Walker>& c) { c.field("health", &Walker::health); }

private:
    int pace_ = 0;
};

// Owns what it cannot copy: its state cannot be kept.
class Owner : public Component {
public:
    std::unique_ptr<int> owned = std::make_unique<int>(1);
    static void describe(ClassBuilder<Owner>&) {}
};

class Snapshots : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ClassRegistry::add<Walker>("Walker");
        ClassRegistry::add<Owner>("Owner");
        build();
    }

public:
    // Public, like the pointers below, because the case lambdas work on a Snapshots&, and a test
    // class derived from the fixture may not reach protected members through a reference to its
    // base. Each call makes a new scene and points all five at the new branch.
    void build() {
        Scene& s = new_scene();
        // Made switched off, as a pool makes its objects.
        root = &s.create_object("Soldier");
        // Switched off before children and components are added, so no Walker starts before its
        // state is kept.
        root->set_active(false);
        arm = &s.create_object("Arm", root);
        hand = &s.create_object("Hand", arm);
        // Off by its own flag, not just through its parent, so that restoring has a child's flag
        // to put back.
        hand->set_active(false);
        arm->set_tag("Flesh");
        arm->transform().set_local_position({0.5f, 1.2f, 0});
        ColliderData c;
        c.shape = ColliderShape::box;
        c.layer = 8;
        arm->collider = c;
        arm->mesh = MeshData{};
        arm->mesh->visible = true;
        body = &root->add_component<Walker>();
        limb = &arm->add_component<Walker>();
    }
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
    Walker* body = nullptr;
    Walker* limb = nullptr;
};

TEST_F(Snapshots, ABranchComesBackAsItWasKeptAndStartsAgain) {
    ObjectSnapshot kept;
    ASSERT_TRUE(kept.take(*root));
    // Soldier, Arm and Hand: the switched-off child counts as well.
    EXPECT_EQ(kept.object_count(), 3u);

    // A life: started, walked, a routine running, then everything a death changes.
    root->set_active(true);
    frames(3);
    ASSERT_EQ(body->starts, 1);
    body->start_sequence(body->Tick());
    frames(2);
    ASSERT_EQ(body->ticks, 2);
    body->health = -20;
    body->said = "a line long enough to live on the heap, not in the string";
    arm->transform().set_local_position({3, -1, 2});
    arm->transform().set_local_rotation(Quat::euler({10, 20, 30}));
    arm->set_tag("Untagged");
    // Removed altogether, so restoring has to make the collider again and not just reset its
    // values.
    arm->collider.reset();
    arm->mesh->visible = false;
    hand->set_active(true);
    limb->set_enabled(false);
    root->transform().set_local_position({40, 0, 40});
    // Restoring is refused while the root is active, so the branch goes off first, which also ends
    // the endless Tick.
    root->set_active(false);

    ASSERT_TRUE(kept.restore(*root));
    EXPECT_FLOAT_EQ(body->health, 100);
    EXPECT_EQ(body->said, "hi");
    EXPECT_TRUE(body->steps.empty());
    EXPECT_EQ(body->pace(), 0) << "private state too";
    EXPECT_EQ(body->starts, 0);
    EXPECT_EQ(arm->transform().local_position(), (Vec3{0.5f, 1.2f, 0}));
    EXPECT_EQ(arm->transform().local_rotation(), Quat{});
    EXPECT_EQ(root->transform().local_position(), Vec3{});
    EXPECT_EQ(arm->tag(), "Flesh");
    ASSERT_TRUE(arm->collider);
    EXPECT_EQ(arm->collider->layer, 8);
    EXPECT_TRUE(arm->mesh->visible);
    EXPECT_FALSE(hand->active_self());
    EXPECT_TRUE(limb->enabled());

    // Sent in again: each component starts as a new one would, the old routine is gone.
    root->set_active(true);
    frames(2);
    EXPECT_EQ(body->starts, 1);
    // With pace_ back at 0 and the component counted as not started, start() sets 7 and two
    // updates add 8 and 9. Without a second start they would add 1 and 2.
    EXPECT_EQ(body->steps, (std::vector<int>{8, 9}));
    EXPECT_EQ(limb->steps, (std::vector<int>{8, 9}));
    EXPECT_EQ(body->ticks, 0);
}

TEST_F(Snapshots, RefusesABranchThatIsLiveOrNotAsKept) {
    struct Case {
        const char* what;
        std::function<void(Snapshots&)> change;
    };
    const Case cases[] = {
        {"the root active", [](Snapshots& t) { t.root->set_active(true); }},
        {"a child more", [](Snapshots& t) { Engine::get().scene()->create_object("Extra", t.arm); }},
        {"a component more", [](Snapshots& t) { t.hand->add_component<Walker>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils the branch it works on, so the next one needs a new one.
        build();
        ObjectSnapshot kept;
        ASSERT_TRUE(kept.take(*root));
        // Changed after the state was kept, so even a partial restore would show: health would
        // return to 100 or the tag to "Flesh".
        body->health = 1;
        arm->set_tag("Untagged");
        c.change(*this);
        EXPECT_FALSE(kept.restore(*root));
        EXPECT_FLOAT_EQ(body->health, 1) << "nothing put back";
        EXPECT_EQ(arm->tag(), "Untagged");
    }
    ObjectSnapshot none;
    EXPECT_FALSE(none.restore(*root)) << "nothing kept";
    // Put on the grandchild, so the refusal has to come from a look through the whole branch. The
    // root is off here, which rules out a live branch as the reason.
    hand->add_component<Owner>();
    EXPECT_FALSE(none.take(*root)) << "a component whose state cannot be copied";
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace rb::test
