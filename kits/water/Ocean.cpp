#include "kits/water/Ocean.h"

#include <cmath>
#include <limits>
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
    // All or nothing: a faulty wave list leaves still water, not a part of the swell.
    waves_.clear();
    const size_t n = amplitude.size();
    if (length.size() != n || direction.size() != n || speed.size() != n)
        throw ContentError("Ocean: amplitude, length, direction and speed need one entry per wave (got " +
                           std::to_string(n) + ", " + std::to_string(length.size()) + ", " +
                           std::to_string(direction.size()) + ", " + std::to_string(speed.size()) + ")");
    std::vector<Wave> waves;
    for (size_t i = 0; i < n; ++i) {
        Vec3 d{direction[i].x, 0, direction[i].z};
        if (length[i] <= 0 || d.length_sq() <= 0)
            throw ContentError("Ocean: wave " + std::to_string(i) +
                               " needs a length above 0 and a horizontal direction");
        d = d.normalized();
        float k = 2.0f * k_pi / length[i];
        waves.push_back({amplitude[i], k, k * speed[i], d.x, d.z});
    }
    waves_ = std::move(waves);
    time_phase_.assign(waves_.size(), 0);
    phase_time_ = std::numeric_limits<double>::quiet_NaN();
}

float Ocean::height_at(const Vec3& p, double time) const {
    // The time part of each phase, reduced to one turn in double precision once per moment
    // (a physics step asks for hundreds of points at the same time); the rest stays small
    // enough for floats. After hours of game time a float phase would step visibly. The water
    // line is read at the same moment: the surface moves with its object between moments.
    if (time != phase_time_ || time_phase_.size() != waves_.size()) {
        time_phase_.resize(waves_.size());
        constexpr double turn = 2.0 * 3.14159265358979323846;
        for (size_t i = 0; i < waves_.size(); ++i)
            time_phase_[i] = static_cast<float>(std::fmod(static_cast<double>(waves_[i].omega) * time, turn));
        phase_time_ = time;
        base_height_ = transform().position().y;
    }
    float h = base_height_;
    for (size_t i = 0; i < waves_.size(); ++i) {
        const Wave& w = waves_[i];
        h += w.amplitude * std::sin(w.k * (w.dx * p.x + w.dz * p.z) - time_phase_[i]);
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
