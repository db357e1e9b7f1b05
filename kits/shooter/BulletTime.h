// Bullet time: the whole game slowed down for a while, counted in real time.
//
// One process-wide slow-motion period at a time. A second request while one runs extends it.
// It never fights another owner of the time scale: while the scale is 0 (a pause) the period
// stands still, and when something else sets a different scale (a result screen setting 1)
// the period simply ends and leaves that scale alone. When it ends by itself, or by stop(),
// the scale from before it began comes back.
#pragma once

namespace rb {

class BulletTime {
public:
    static constexpr float k_default_scale = 0.3f;

    // `real_seconds` <= 0: until stop().
    static void start(float real_seconds, float scale = k_default_scale);
    static void stop();
    static bool active();
    static float remaining();  // real seconds; 0 when open-ended or off
    // Advances the period by one frame of real time (the kit's system calls it).
    static void tick(float real_dt);
    static void reset();  // forget any period without touching the time scale
};

}  // namespace rb
