// The scene's change log: what its readers (the physics world) are told about.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/ChangeLog.h"
#include "engine/core/Scene.h"

namespace rb {
namespace {

// Has no behaviour, so adding it is the only change it can bring to the log.
struct Plain : Component {};

// Reading moves the reader on, so a second call returns only what was logged since the first.
std::vector<Id> read_all(ChangeLog::Reader& r) {
    std::vector<Id> got;
    r.read([&](Id id) { got.push_back(id); });
    return got;
}

bool lists(const std::vector<Id>& got, const GameObject& o) {
    return std::find(got.begin(), got.end(), o.id()) != got.end();
}

TEST(ChangeLog, EveryReaderHearsOfEachChangeAndAQuietObjectIsNotListed) {
    auto scene = std::make_unique<Scene>("Log");
    GameObject& quiet = scene->create_object("Quiet");
    GameObject& moved = scene->create_object("Moved");
    GameObject& child = scene->create_object("Child", &quiet);
    // Both readers open after the three objects are made, so those creations are not in what they
    // read.
    auto a = ChangeLog::open(scene->changes());
    auto b = ChangeLog::open(scene->changes());

    for (int i = 0; i < 100; ++i) moved.transform().set_position({float(i), 0, 0});
    std::vector<Id> got_a = read_all(*a);
    EXPECT_EQ(got_a.size(), 1u) << "set a hundred times, listed once until read";
    EXPECT_TRUE(lists(got_a, moved));
    EXPECT_FALSE(lists(got_a, quiet));

    // Changed again after `a` read it but before `b` did: both still hear of it.
    moved.transform().set_position({0, 1, 0});
    child.set_active(false);
    quiet.add_component<Plain>();
    std::vector<Id> got_b = read_all(*b);
    EXPECT_TRUE(lists(got_b, moved));
    EXPECT_TRUE(lists(got_b, child));
    EXPECT_TRUE(lists(got_b, quiet));
    // `a` had already taken the entry for the hundred moves, so the later move has to list the
    // object again for it, even though `b` had not yet read the first entry.
    got_a = read_all(*a);
    EXPECT_TRUE(lists(got_a, moved));
    EXPECT_TRUE(lists(got_a, child));
    EXPECT_TRUE(read_all(*a).empty()) << "nothing new";

    // Made and destroyed objects are listed; a destroyed one reads as gone.
    GameObject& made = scene->create_object("Made");
    // The id is copied while the object still exists; the reference must not be used after
    // flush_destroys().
    const Id made_id = made.id();
    scene->destroy(made);
    scene->flush_destroys();
    got_a = read_all(*a);
    ASSERT_TRUE(std::find(got_a.begin(), got_a.end(), made_id) != got_a.end());
    EXPECT_EQ(resolve_object(made_id), nullptr);

    // A reader may outlive its scene.
    scene.reset();
    // Nothing is expected of the result: the call only has to work with the scene gone.
    read_all(*a);
}

TEST(ChangeLog, KeepsNothingWithoutAReader) {
    Scene scene("Log");
    GameObject& o = scene.create_object("O");
    for (int i = 0; i < 1000; ++i) o.transform().set_position({float(i), 0, 0});
    EXPECT_EQ(scene.changes()->pending(), 0u);
    auto r = ChangeLog::open(scene.changes());
    EXPECT_TRUE(read_all(*r).empty()) << "a reader starts at the end";
    // Each object is both made and moved but counts once, giving 1000 ids. The read has to come
    // before the pending() check, since it is what lets the entries go.
    for (int i = 0; i < 1000; ++i) scene.create_object("N").transform().set_position({1, 0, 0});
    EXPECT_EQ(read_all(*r).size(), 1000u);
    EXPECT_LT(scene.changes()->pending(), 1000u) << "read entries are dropped";
}

}  // namespace
}  // namespace rb
