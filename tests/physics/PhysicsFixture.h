// A fresh engine with the physics system installed and an empty running scene, plus small
// builders for the colliders the tests need.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/TriggerRelay.h"
#include "tests/engine/Fixture.h"

namespace rb::test {

// Records the names of the objects whose trigger enters this object received.
class EnterLog : public Component {
public:
    std::vector<std::string> names;
    void on_trigger_enter(GameObject& other) override { names.push_back(other.name()); }
    static void describe(ClassBuilder<EnterLog>&) {}
};

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::reset();
        Physics::register_components();
        ClassRegistry::add<EnterLog>("EnterLog");
        Engine::get().add_system(&Physics::system());
        scene = &new_scene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::reset();
    }

    GameObject& box(const std::string& name, const Vec3& pos, const Vec3& size = {1, 1, 1}, bool trigger = false) {
        GameObject& o = scene->create_object(name);
        ColliderData c;
        c.shape = ColliderShape::box;
        c.size = size;
        c.trigger = trigger;
        o.collider = c;
        o.transform().set_position(pos);
        return o;
    }
    GameObject& sphere(const std::string& name, const Vec3& pos, float radius = 0.5f, bool trigger = false) {
        GameObject& o = scene->create_object(name);
        ColliderData c;
        c.shape = ColliderShape::sphere;
        c.radius = radius;
        c.trigger = trigger;
        o.collider = c;
        o.transform().set_position(pos);
        return o;
    }
    static EnterLog& log_on(GameObject& o) { return o.add_component<EnterLog>(); }
    static void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

    Scene* scene = nullptr;
};

}  // namespace rb::test
