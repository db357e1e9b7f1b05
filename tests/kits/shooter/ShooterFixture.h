// A fresh engine with physics, sound and the shooter kit, and scenes built from YAML text
// against the real content folder, so that tests use the kit's own prefabs.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/physics/Physics.h"
#include "kits/registry/KitComponents.h"
#include "kits/shooter/BulletTime.h"
#include "kits/shooter/CharacterDamage.h"
#include "kits/shooter/FpsPlayer.h"
#include "kits/shooter/NpcAI.h"
#include "kits/shooter/PlayerInput.h"
#include "kits/shooter/Shooter.h"
#include "kits/shooter/Weapon.h"
#include "kits/shooter/WeaponInventory.h"
#include "kits/sound/Sound.h"
#include "tests/engine/Fixture.h"

namespace rb::test {

class ShooterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::reset();
        Sound::reset();
        ShooterHooks::clear();
        BulletTime::reset();
        Time::set_time_scale(1);
        Random::seed(1);
        register_kit_components();
        KitSetup setup;
        setup.content_dir = content_dir();
        install_physics(setup);
        install_shooter_kit(setup);
        Sound::load_catalogue(content_dir() + "/sounds.yaml");
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::reset();
        ShooterHooks::clear();
        BulletTime::reset();
        Time::set_time_scale(1);
    }

    static std::string content_dir() {
        const char* src = std::getenv("RB_SOURCE_DIR");
        return std::string(src ? src : ".") + "/content";
    }

    // Builds a scene from the objects listed (YAML, indented as under `objects:`) on a 60 m
    // ground, and makes it the running scene.
    Scene& arena(const std::string& objects) {
        std::string yaml = "format: 1\nobjects:\n"
                           "  - name: Ground\n"
                           "    scale: [60, 1, 60]\n"
                           "    collider: {shape: box, size: [1, 0.1, 1], center: [0, -0.05, 0]}\n" +
                           objects;
        SceneBuild b(ContentRoot(content_dir()), "Test", yaml, "test.yaml");
        while (!b.step(1 << 20)) {
        }
        for (const LoadError& e : b.errors()) ADD_FAILURE() << e.str();
        auto s = b.take();
        if (!s) s = std::make_unique<Scene>("Test");
        Engine::get().set_scene(std::move(s));
        return *Engine::get().scene();
    }

    static void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

    template <class T>
    static T& on(const std::string& path) {
        GameObject* o = Engine::get().scene()->find_path(path);
        if (!o) throw std::runtime_error("no object at " + path);
        T* c = o->get_component<T>();
        if (!c) throw std::runtime_error(path + " lacks the component");
        return *c;
    }
    static GameObject* object(const std::string& path) { return Engine::get().scene()->find_path(path); }

    // One frame with a press field set, then released, as an input mapping would.
    static void press(PlayerInput& in, bool PlayerInput::*field) {
        in.*field = true;
        frames(1);
        in.*field = false;
    }
};

}  // namespace rb::test
