#include "engine/scene/SceneComponents.h"

#include "engine/core/Scene.h"

namespace rb {

namespace {
uint64_t g_camera_serial = 0;
}

void Camera::on_enable() { serial_ = ++g_camera_serial; }
void Camera::on_disable() { serial_ = 0; }

Camera* Camera::current(const Scene& scene) {
    Camera* best = nullptr;
    scene.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        for (auto& c : o.components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (!cam || !cam->is_active_and_enabled()) continue;
            if (!best || cam->depth > best->depth ||
                (cam->depth == best->depth && cam->serial_ > best->serial_))
                best = cam;
        }
    });
    return best;
}

void Camera::describe(ClassBuilder<Camera>& c) {
    c.field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("depth", &Camera::depth);
}

void Light::describe(ClassBuilder<Light>& c) {
    c.enum_field("type", &Light::type, {{"directional", LightType::directional}, {"point", LightType::point}})
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range);
}

}  // namespace rb
