// Components the renderer reads: cameras and lights.
#pragma once

#include "engine/core/Reflect.h"

namespace rb {

// The view of the scene. The renderer draws through the last camera that became live, so
// switching cameras is a matter of activating one and deactivating another.
class Camera : public Component {
public:
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.1f;
    float far_clip = 1000;
    int32_t depth = 0;         // among live cameras the highest depth wins, then the newest
    ~Camera() override;
    void on_enable() override;
    void on_disable() override;
    uint64_t enabled_serial() const { return serial_; }
    // Looks through the live cameras only (HUD gauges ask every frame), not the scene.
    static Camera* current(const Scene& scene);
    static void describe(ClassBuilder<Camera>& c);

private:
    uint64_t serial_ = 0;
};

enum class LightType { directional, point };

class Light : public Component {
public:
    LightType type = LightType::directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;  // point lights
    static void describe(ClassBuilder<Light>& c);
};

}  // namespace rb
