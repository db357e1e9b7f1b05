// The camera the renderer and the HUD gauges look through: among the live cameras of the scene,
// the highest depth, then the one that became live last.
#include "Fixture.h"
#include "engine/scene/SceneComponents.h"

namespace rb::test {
namespace {

using CameraTest = EngineTest;

TEST_F(CameraTest, TheDeepestThenTheNewestLiveCameraOfTheSceneIsCurrent) {
    Scene& s = new_scene();
    EXPECT_EQ(Camera::current(s), nullptr);
    GameObject& a = s.create_object("A");
    Camera& ca = a.add_component<Camera>();
    GameObject& b = s.create_object("B");
    Camera& cb = b.add_component<Camera>();
    EXPECT_EQ(Camera::current(s), &cb) << "the newest of equal depth";

    b.set_active(false);
    EXPECT_EQ(Camera::current(s), &ca);
    b.set_active(true);
    EXPECT_EQ(Camera::current(s), &cb) << "live again, so newest again";
    a.set_active(false);
    a.set_active(true);
    EXPECT_EQ(Camera::current(s), &ca);

    cb.depth = 1;
    EXPECT_EQ(Camera::current(s), &cb) << "depth wins over newness";
    cb.set_enabled(false);
    EXPECT_EQ(Camera::current(s), &ca);
    cb.set_enabled(true);

    s.destroy(b);
    frames(1);
    EXPECT_EQ(Camera::current(s), &ca) << "a destroyed camera is gone";

    // A camera of another scene is never the current one of this scene.
    Scene other("Other");
    EXPECT_EQ(Camera::current(other), nullptr);

    // The scene ends: its cameras go with it, and the next scene starts with none.
    Scene& next = new_scene("Next");
    EXPECT_EQ(Camera::current(next), nullptr);
    GameObject& c = next.create_object("C");
    Camera& cc = c.add_component<Camera>();
    EXPECT_EQ(Camera::current(next), &cc);
}

}  // namespace
}  // namespace rb::test
