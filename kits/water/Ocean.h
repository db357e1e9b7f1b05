// The water surface: a sum of travelling sine waves on a still level, in game time.
//
//   - name: Sea                      # its world y is the still water level
//     mesh: {shape: plane, color: [0.1, 0.3, 0.45]}
//     components:
//       - class: Ocean
//         amplitude: [0.3, 0.12]     # metres, one entry per wave
//         length: [20, 7]            # crest to crest, metres
//         direction: [[1, 0, 0.2], [-0.3, 0, 1]]   # on the horizontal plane
//         speed: [4, 2.5]            # metres per second
//
// The four lists must be equally long; a scene without an Ocean has still water at y = 0.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace rb {

class Ocean : public Component {
public:
    std::vector<float> amplitude;
    std::vector<float> length;
    std::vector<Vec3> direction;
    std::vector<float> speed;

    // Height of the surface at a world point of this ocean, at game time `time`.
    float height_at(const Vec3& p, double time) const;
    // The same now, on the live ocean of the running scene (the one enabled last), or 0.
    static float wave_height(const Vec3& p);
    static Ocean* current();

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    static void describe(ClassBuilder<Ocean>& c);

private:
    struct Wave {
        float amplitude, k, omega;  // wave number 2 pi / length, angular frequency k * speed
        float dx, dz;               // unit direction on the horizontal plane
    };
    std::vector<Wave> waves_;
    mutable std::vector<float> time_phase_;  // per wave, for phase_time_
    mutable double phase_time_ = 0;
    mutable float base_height_ = 0;  // the water line at phase_time_ (a world-position read is not free)
};

}  // namespace rb
