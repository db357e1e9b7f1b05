/*
 * Keeps a fraction, power, that update applies as the bar's length while turning bar and text to
 * the current camera. powerbarset changes the fraction and the text together; start sets only the
 * fraction, so the scene's text stays until the first powerbarset call.
 */
#include "game/level/powerbar.h"

#include <cstdio>

#include "engine/core/Scene.h"
#include "engine/scene/SceneComponents.h"

namespace game {

namespace {

// General decimal form with at most seven significant digits: 75, 62.5, 0.3333333.
std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace

void powerbar::start() { power = hitpoint / TotalPoint; }

void powerbar::update() {
    transform().set_local_scale({1, 1, power});
    rb::Camera* cam = rb::Camera::current(scene());
    if (!cam) throw rb::ContentError("no live camera for the gauge to face");
    const rb::Transform& view = cam->transform();
    // The bar's forward axis points to the camera's left and its up axis back towards the camera.
    transform().set_rotation(rb::Quat::look_rotation(-view.right(), -view.forward()));
    TextPower->transform().set_rotation(rb::Quat::look_rotation(view.forward(), view.up()));
}

// With TotalPoint 200, a call with 50 writes "50/200" and sets power to 0.25.
void powerbar::powerbarset(float f_hitpoint) {
    hitpoint = f_hitpoint;
    TextPower->text = number_text(f_hitpoint) + "/" + number_text(TotalPoint);
    power = hitpoint / TotalPoint;
    // At exactly zero the text is blanked instead of reading "0/100".
    if (hitpoint == 0) TextPower->text.clear();
}

void powerbar::describe(rb::ClassBuilder<powerbar>& c) {
    c.field("power", &powerbar::power)
        .field("TotalPoint", &powerbar::TotalPoint)
        .field("hitpoint", &powerbar::hitpoint)
        .field("TextPower", &powerbar::TextPower);
    c.op("powerbarset", &powerbar::powerbarset);
}

}  // namespace game
