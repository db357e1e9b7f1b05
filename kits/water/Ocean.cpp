#include "kits/water/Ocean.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"

namespace rb {

namespace {
CompRef<Ocean>& live_ocean() {
    static CompRef<Ocean> o;
    return o;
}
}  // namespace

void Ocean::awake() {
    const size_t n = amplitude.size();
    if (length.size() != n || direction.size() != n || speed.size() != n)
        throw ContentError("Ocean: amplitude, length, direction and speed need one entry per wave (got " +
                           std::to_string(n) + ", " + std::to_string(length.size()) + ", " +
                           std::to_string(direction.size()) + ", " + std::to_string(speed.size()) + ")");
    waves_.clear();
    for (size_t i = 0; i < n; ++i) {
        Vec3 d{direction[i].x, 0, direction[i].z};
        if (length[i] <= 0 || d.length_sq() <= 0)
            throw ContentError("Ocean: wave " + std::to_string(i) + " needs a length above 0 and a horizontal direction");
        d = d.normalized();
        float k = 2.0f * k_pi / length[i];
        waves_.push_back({amplitude[i], k, k * speed[i], d.x, d.z});
    }
}

float Ocean::height_at(const Vec3& p, double time) const {
    // Phases in double precision: after hours of game time a float phase would step visibly.
    float h = transform().position().y;
    for (const Wave& w : waves_) {
        double phase = static_cast<double>(w.k) * (w.dx * p.x + w.dz * p.z) - static_cast<double>(w.omega) * time;
        h += w.amplitude * static_cast<float>(std::sin(phase));
    }
    return h;
}

Ocean* Ocean::current() {
    Ocean* o = live_ocean().get();
    return o && o->is_active_and_enabled() ? o : nullptr;
}

float Ocean::wave_height(const Vec3& p) {
    const Ocean* o = current();
    return o ? o->height_at(p, Time::time()) : 0.0f;
}

void Ocean::on_enable() { live_ocean() = CompRef<Ocean>(this); }

void Ocean::on_disable() {
    if (live_ocean().get() == this) live_ocean() = {};
}

void Ocean::describe(ClassBuilder<Ocean>& c) {
    c.field("amplitude", &Ocean::amplitude)
        .field("length", &Ocean::length)
        .field("direction", &Ocean::direction)
        .field("speed", &Ocean::speed);
}

}  // namespace rb
