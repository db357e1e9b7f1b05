#include "engine/scene/SceneComponents.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"

namespace rb {

namespace {
uint64_t g_camera_serial = 0;

// The live cameras of every scene, a handful at most. Never destroyed: scenes may end after
// static destruction has begun.
std::vector<Camera*>& live_cameras() {
    static auto* cams = [] {
        auto* v = new std::vector<Camera*>;
        v->reserve(64);  // a level's kill cameras come on in play
        return v;
    }();
    return *cams;
}

void forget(Camera* cam) {
    auto& cams = live_cameras();
    auto it = std::find(cams.begin(), cams.end(), cam);
    if (it != cams.end()) cams.erase(it);
}
}  // namespace

// A camera destroyed without leaving live first (its scene torn down) must not stay listed.
Camera::~Camera() { forget(this); }

void Camera::on_enable() {
    serial_ = ++g_camera_serial;
    forget(this);
    live_cameras().push_back(this);
}

void Camera::on_disable() {
    serial_ = 0;
    forget(this);
}

Camera* Camera::current(const Scene& scene) {
    Camera* best = nullptr;
    for (Camera* cam : live_cameras()) {
        if (!cam->is_active_and_enabled() || &cam->scene() != &scene) continue;
        if (!best || cam->depth > best->depth || (cam->depth == best->depth && cam->serial_ > best->serial_))
            best = cam;
    }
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
