// A fresh engine with physics, touch input polled each frame, a recording GUI and the
// scenery components registered; an empty running scene to build in.
#pragma once

#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Gui.h"
#include "game/registry/GameComponents.h"
#include "kits/registry/KitComponents.h"
#include "kits/touch/TouchInput.h"
#include "tests/engine/Fixture.h"

namespace game::test {

using namespace rb;

class SceneryTest : public rb::test::EngineTest {
protected:
    class InputPoll : public System {
    public:
        void begin_frame() override { TouchInput::begin_frame(); }
    };

    void SetUp() override {
        EngineTest::SetUp();
        Physics::reset();
        Physics::register_components();
        register_water_components();
        register_scenery_components();
        TouchInput::reset();
        Platform::reset();
        Engine::get().add_system(&input_);
        Engine::get().add_system(&Physics::system());
        Engine::get().set_gui(&gui);
        scene = &new_scene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Engine::get().set_gui(nullptr);
        Physics::reset();
        TouchInput::reset();
        Platform::reset();
        Time::set_time_scale(1);
    }

    // An inactive object: add components and set their fields, then activate() it, so that
    // they wake with the fields in place.
    GameObject& object(const std::string& name, GameObject* parent = nullptr) {
        GameObject& o = scene->create_object(name, parent);
        o.set_active(false);
        return o;
    }
    static GameObject& activate(GameObject& o) {
        o.set_active(true);
        return o;
    }
    static ColliderData box_collider(const Vec3& size = {1, 1, 1}) {
        ColliderData c;
        c.shape = ColliderShape::box;
        c.size = size;
        return c;
    }
    static void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }
    static void hold(const char* key) { TouchInput::feed_key(key, true); }
    static void release(const char* key) { TouchInput::feed_key(key, false); }

    const RecordingGui::Item* drawn(const std::string& text) const {
        for (const auto& i : gui.items())
            if (i.text == text) return &i;
        return nullptr;
    }

    RecordingGui gui;
    Scene* scene = nullptr;

private:
    InputPoll input_;
};

}  // namespace game::test
