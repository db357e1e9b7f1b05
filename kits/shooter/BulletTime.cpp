#include "kits/shooter/BulletTime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace rb {

namespace {
struct Period {
    bool active = false;
    bool open_ended = false;
    float left = 0;
    float scale = BulletTime::k_default_scale;
    float before = 1;  // the time scale to give back
};
Period& period() {
    static Period p;
    return p;
}
bool ours() { return std::fabs(Time::time_scale() - period().scale) < 1e-6f; }
}  // namespace

void BulletTime::start(float real_seconds, float scale) {
    Period& p = period();
    scale = std::clamp(scale, 0.01f, 1.0f);
    if (p.active) {
        // Already slowed: the longer of the two periods wins.
        if (real_seconds <= 0) p.open_ended = true;
        else p.left = std::max(p.left, real_seconds);
        return;
    }
    p.active = true;
    p.open_ended = real_seconds <= 0;
    p.left = std::max(real_seconds, 0.0f);
    p.scale = scale;
    p.before = Time::time_scale();
    Time::set_time_scale(scale);
}

void BulletTime::stop() {
    Period& p = period();
    if (!p.active) return;
    if (ours()) Time::set_time_scale(p.before);
    p = Period{};
}

bool BulletTime::active() { return period().active; }

float BulletTime::remaining() { return period().active && !period().open_ended ? period().left : 0.0f; }

void BulletTime::tick(float real_dt) {
    Period& p = period();
    if (!p.active) return;
    if (!ours()) {
        // A pause holds the period; any other owner of the time scale ends it.
        if (Time::time_scale() == 0) return;
        p = Period{};
        return;
    }
    if (p.open_ended) return;
    p.left -= real_dt;
    if (p.left <= 0) stop();
}

void BulletTime::reset() { period() = Period{}; }

}  // namespace rb
